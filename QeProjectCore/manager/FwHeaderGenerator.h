#pragma once
// Base of the firmware C header generators a processor plug-in may supply. The headers themselves are
// written by the generator's operations, which come with the firmware header feature.
class CAddressGen;

class CFwHeaderGenerator {
public:
    CFwHeaderGenerator(bool pointersAsIntegers, CAddressGen* addressGen)
        : m_pointersAsIntegers(pointersAsIntegers), m_addressGen(addressGen)
    {}
    virtual ~CFwHeaderGenerator() = default;
    CFwHeaderGenerator(const CFwHeaderGenerator&) = delete;
    CFwHeaderGenerator& operator=(const CFwHeaderGenerator&) = delete;

    bool GetPointersAsIntegers() const { return m_pointersAsIntegers; }
    CAddressGen* GetAddressGen() const { return m_addressGen; }

protected:
    bool m_pointersAsIntegers;
    CAddressGen* m_addressGen;
};
