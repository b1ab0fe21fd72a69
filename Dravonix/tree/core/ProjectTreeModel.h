#pragma once
// The project tree's model until the full project tree lands: the objects of the main module under fixed
// category items, the project name as the root's text. Double-clicking an object item asks the main frame to
// open its editor (WM_OPEN_OBJECT with the object in lParam).
#include <cstdint>
#include <string>
#include <vector>

class CPlcModule;
class CPlcObject;

// The frame message that opens an object's document (lParam: the CPlcObject*).
inline constexpr std::uint32_t WM_OPEN_OBJECT = 0x40B;

class CProjectTreeModel {
public:
    enum class ItemKind { Root, Category, Object };
    struct Item {
        ItemKind kind = ItemKind::Object;
        std::wstring text;
        int parent = -1;              // index of the parent item, -1 for the root
        CPlcObject* object = nullptr; // the object of an object item
        std::uint32_t objectKind = 0; // the category's or object's kind code (enuPLCObjType)
        int language = -1;            // POU language code, -1 for other items
    };

    // Fills the model: root, then the categories "Programs", "Function blocks", "Functions", "Macros",
    // "Data types", "Interfaces", "Global variables", "Tasks" (a category only when it has objects), each
    // object under its category in the module's order. A null module leaves only the root.
    void Fill(CPlcModule* module, const std::wstring& projectName);
    void Clear() { m_items.clear(); }
    const std::vector<Item>& Items() const { return m_items; }
    std::vector<int> Children(int item) const;
    // The index of the object's item, -1 when the object is not in the model.
    int FindObject(const CPlcObject* object) const;

    // What a double click on the item does: the message and lParam to send to the frame, or false for items
    // that open nothing (root, categories).
    bool OpenRequest(int item, std::uint32_t& message, std::intptr_t& lParam) const;

private:
    int Add(Item item);
    std::vector<Item> m_items;
};
