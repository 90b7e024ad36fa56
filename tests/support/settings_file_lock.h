// The settings file beside the executable is one file for every test
// process of this folder, and a frame window writes its placement there
// when it closes. Tests that open frames hold this lock for their whole
// run so that parallel test processes do not overwrite each other's values.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "app/main_frame.h"
#include "platform/path.h"

class SettingsFileLock {
public:
    SettingsFileLock()
    {
        const std::string path = ResolvePath(GetSettingsIniPath()) + ".lock";
        m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd >= 0)
            flock(m_fd, LOCK_EX);
    }
    ~SettingsFileLock()
    {
        if (m_fd >= 0) {
            flock(m_fd, LOCK_UN);
            close(m_fd);
        }
    }
    SettingsFileLock(const SettingsFileLock&) = delete;
    SettingsFileLock& operator=(const SettingsFileLock&) = delete;

private:
    int m_fd = -1;
};
