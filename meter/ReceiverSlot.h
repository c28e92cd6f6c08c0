#pragma once

#include <string>

// Markers of the two receiver slots: one lock file per slot in a per-user
// folder, held with flock for as long as the holding descriptor is open. The
// kernel drops the lock however the holder ends, so a crashed meter never
// keeps its slot.

// The folder of the slot markers: $XDG_RUNTIME_DIR when it names a folder,
// else a private folder of this user under /tmp (made when missing). Empty
// when no safe folder can be had.
std::string ReceiverSlotFolder();

enum class SlotMarker {
    Created, // did not exist; now held through the descriptor given back
    Existed, // another process holds it
    NoMarker // could not be made at all; counts as free, but nothing is held
};

// Takes the marker named name in folder. On Created, heldFd is the descriptor
// that holds it (close it to free the slot); otherwise heldFd is -1.
SlotMarker TakeSlotMarker(const std::string& folder, const std::string& name, int& heldFd);
