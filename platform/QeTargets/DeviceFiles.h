#pragma once
// Files on the target's file area, reached through a device object's IDeviceRequest (channel 3): copies in
// both directions in blocks of 390 bytes, make directory and delete. Device paths are bytes of the target's
// code page and shorter than 256 bytes; longer ones are refused before any request is sent.
//
// A copy succeeds only when every request did: a read or write that fails in the middle of a file fails the
// copy (it does not end like the end of the file), and the local file is written under a temporary name and
// put in place only when the whole copy succeeded, so a failed copy leaves an existing local file as it was.
#include <filesystem>
#include <string>

class IDeviceRequest;

namespace qe::targets {

inline constexpr unsigned kDeviceFileBlock = 390;
inline constexpr std::size_t kMaxDevicePathBytes = 255;

bool CopyFileFromDevice(IDeviceRequest& device, const std::string& devicePath, const std::filesystem::path& local);
bool CopyFileToDevice(IDeviceRequest& device, const std::filesystem::path& local, const std::string& devicePath);
bool CreateDeviceDirectory(IDeviceRequest& device, const std::string& devicePath);
bool DeleteDeviceFile(IDeviceRequest& device, const std::string& devicePath);

} // namespace qe::targets
