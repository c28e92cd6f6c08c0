#pragma once

#include <string>
#include <sys/types.h>

// Markers of the two receiver slots: one lock file per slot in a per-user
// folder, held with flock for as long as the holding descriptor is open. The
// kernel drops the lock however the holder ends, so a crashed meter never
// keeps its slot.

// Where the folder of the slot markers may be.
struct SlotFolderPlaces {
    std::string runtimeDir; // $XDG_RUNTIME_DIR; empty when unset
    std::string tempRoot = "/tmp";
    std::string cacheHome; // $XDG_CACHE_HOME; empty when unset
    std::string home;      // $HOME, else the home folder of the user's entry
    uid_t uid = 0;         // the effective uid, who must own the folder
};

// The folder of the slot markers. Only a folder that nobody else can write to
// will do: a real folder (not a symlink) owned by uid, without group or other
// write. Another user can otherwise hold both markers and end every copy, or
// plant an entry that makes every copy receiver 1. Tried in this order:
// runtimeDir; tempRoot/vorrim-rozi-<uid>, made 0700 when missing; cacheHome
// (else home/.cache)/vorrim-rozi, made 0700 with its parents. The order is
// fixed so that all copies of one user arrive at the same folder. Empty when
// none will do.
std::string ReceiverSlotFolder(const SlotFolderPlaces& places);

// The same from this process's environment and effective uid.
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
