#pragma once
// Reads a target record as the HMI example keeps it (examples/hmi/newproject.xml) into the page manager's
// CNewPrjData: the attributes name, targetId, altTargetId, hasExpVars; the elements targetFile, targetDefFile,
// targetImageFile, templateProject, expVarsFile and the lists targetFiles, fontFiles, bitmapFiles,
// plcLibFiles, optionalPlcLibFiles of "file" elements. Paths are relative to the record's folder.
#include <filesystem>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "QeScreenHub/PageManager.h"
#include "os/Utf8.h"

namespace hmitest {

inline bool LoadNewPrjRecord(const std::filesystem::path& file, const std::filesystem::path& destination,
                             CNewPrjData& data)
{
    pugi::xml_document document;
    if (!document.load_file(file.c_str()))
        return false;
    const pugi::xml_node root = document.child("newProject");
    if (!root)
        return false;
    const std::filesystem::path folder = file.parent_path();
    auto path = [&](const char* text) {
        return *text ? qe::WideFromPath(std::filesystem::weakly_canonical(folder / text)) : std::wstring();
    };
    auto list = [&](const char* name) {
        std::vector<std::wstring> files;
        for (pugi::xml_node entry : root.child(name).children("file"))
            files.push_back(path(entry.text().get()));
        return files;
    };
    data.m_projectName = qe::WideFromUtf8(root.attribute("name").value());
    data.m_targetId = qe::WideFromUtf8(root.attribute("targetId").value());
    data.m_altTargetId = qe::WideFromUtf8(root.attribute("altTargetId").value());
    data.m_hasExpVars = root.attribute("hasExpVars").as_bool(true);
    data.m_destinationFolder = qe::WideFromPath(destination);
    data.m_targetFile = path(root.child("targetFile").text().get());
    data.m_targetDefFile = path(root.child("targetDefFile").text().get());
    data.m_targetImageFile = path(root.child("targetImageFile").text().get());
    data.m_templateProject = path(root.child("templateProject").text().get());
    data.m_expVarsFile = path(root.child("expVarsFile").text().get());
    data.m_targetFiles = list("targetFiles");
    data.m_fontFiles = list("fontFiles");
    data.m_bitmapFiles = list("bitmapFiles");
    data.m_plcLibFiles = list("plcLibFiles");
    data.m_optionalPlcLibFiles = list("optionalPlcLibFiles");
    return true;
}

} // namespace hmitest
