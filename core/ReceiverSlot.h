#pragma once

#include <string>
#include <sys/types.h>

// Markers of the two receiver slots: one lock file per slot in a per-user
// folder, held with flock for as long as the holding descriptor is open. The
// kernel drops the lock however the holder ends, so a crashed meter never
// keeps its slot.

// Where the folder of the slot markers may be. Every place follows from the
// user alone, never from the environment: copies started over ssh, from cron,
// with sudo or from a launcher that drops XDG_RUNTIME_DIR find the same folder
// as those of the desktop session, and share its two slots.
struct SlotFolderPlaces {
    std::string runRoot = "/run/user"; // the system's runtime folders, one per uid
    std::string home;                  // the home folder of the user's passwd entry
    uid_t uid = 0;                     // the effective uid, who must own the folder
};

// The folder of the slot markers. Only a folder that nobody else can write to
// will do: a real folder (not a symlink) owned by uid, without group or other
// write. Another user can otherwise hold both markers and end every copy, or
// plant an entry that makes every copy receiver 1. Tried in this order:
// runRoot/<uid>, the user's runtime folder, which the system makes private
// while the user has a session; else home/.cache/vorrim-rozi, made 0700 (and
// home/.cache with it) when missing, in a home that is there. Empty when
// neither will do.
std::string ReceiverSlotFolder(const SlotFolderPlaces& places);

// The same for this process's effective uid and its passwd entry. Tests that
// run copies side by side give each set a folder of its own in
// VORRIM_ROZI_SLOT_FOLDER, which must be a private folder of ours too.
std::string ReceiverSlotFolder();

enum class SlotMarker {
    Created, // free; now held through the descriptor given back
    Existed, // another process holds it
    NoMarker // could not be made at all; counts as free, but nothing is held
};

// Takes the marker named name in folder. On Created, heldFd is the descriptor
// that holds it (close it to free the slot); otherwise heldFd is -1. The
// marker is a regular file of ours; in a private folder an entry of that name
// of any other kind (symlink, folder, FIFO, another user's file) is a
// leftover and is replaced. A regular file of ours is never removed: another
// copy may hold it.
SlotMarker TakeSlotMarker(const std::string& folder, const std::string& name, int& heldFd);
