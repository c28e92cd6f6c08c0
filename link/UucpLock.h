// UUCP lock files: serial programs on Linux (minicom, many ham radio tools)
// mark a port in use by a file LCK..NAME in the lock folder that holds their
// process id. The meter honours them as a reason for "in use", but never
// writes one: it holds its own ports by a kernel lock.
#pragma once

#include <string>

// " It is held by NAME (process PID)." when a lock file in lockDir names a
// living process other than this one as the holder of devicePath's device;
// empty otherwise (no lock file, a stale one, one of ours, one that does not
// read). The lock file is named after the device path's last part, and
// after that of the device a symbolic link leads to. Its process id is ASCII
// (ten characters, as the FHS has it, or fewer) or a binary 4-byte int.
std::string UucpLockHolder(const std::string& devicePath, const std::string& lockDir = "/var/lock");

// " It is held by NAME (process PID)." for the process pid, or " It is held
// by process PID." when its name cannot be read: said after "in use" whether
// a lock file or a kernel lock names the holder.
std::string HolderSentence(long pid);
