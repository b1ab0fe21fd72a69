#pragma once
// Runs an outside judge (a script, a tool) and collects what it prints.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

// The command's standard output; status is what pclose reports (-1 when it could not start).
inline std::string RunCommand(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    status = ::pclose(pipe);
    return output;
}

// The command's standard output alone.
inline std::string RunCommand(const std::string& command)
{
    int status = 0;
    return RunCommand(command, status);
}

// The exit status (as pclose reports it) and everything the command printed, its errors included.
inline std::pair<int, std::string> RunTool(const std::string& command)
{
    int status = 0;
    std::string output = RunCommand(command + " 2>&1", status);
    return {status, status == -1 ? "cannot run " + command : output};
}

// The distribution's interpreter (the python3 package); a shim earlier in PATH may take seconds to start.
inline std::string Python()
{
    return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}
