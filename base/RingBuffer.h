#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The newest `limit` items pushed, oldest first. Storage grows with use up to
// exactly `limit` items, never beyond, and then the oldest is overwritten.
template <typename T> class RingBuffer {
public:
    explicit RingBuffer(size_t limit) : FLimit(limit) {}

    void Push(const T& item) {
        if (FItems.size() < FLimit) {
            // Grown by doubling, but never past the limit: a full ring holds
            // no spare room.
            if (FItems.size() == FItems.capacity())
                FItems.reserve(std::min(FLimit, std::max<size_t>(64, FItems.size() * 2)));
            FItems.push_back(item);
            return;
        }
        FItems[FStart] = item;
        FStart = (FStart + 1) % FLimit;
        FOverwritten = true;
    }

    size_t Size() const { return FItems.size(); }
    bool Empty() const { return FItems.empty(); }
    // True once an item has been overwritten: the ring no longer holds
    // everything pushed.
    bool Overwritten() const { return FOverwritten; }
    // 0 is the oldest item.
    const T& operator[](size_t i) const { return FItems[(FStart + i) % FItems.size()]; }
    T& Newest() { return FItems[(FStart + FItems.size() - 1) % FItems.size()]; }
    const T& Newest() const { return FItems[(FStart + FItems.size() - 1) % FItems.size()]; }

    // The index of the first item for which before(item) is false; items
    // must be ordered so that before holds for a leading run only.
    template <typename Before> size_t FirstNotBefore(Before before) const {
        size_t low = 0;
        size_t high = Size();
        while (low < high) {
            const size_t mid = low + (high - low) / 2;
            if (before((*this)[mid]))
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    }

    size_t BytesHeld() const { return FItems.capacity() * sizeof(T); }

private:
    size_t FLimit;
    std::vector<T> FItems;
    size_t FStart = 0; // index in FItems of the oldest item once full
    bool FOverwritten = false;
};
