/*
 * Keeps recently drawn quick-looks in one list behind a single mutex, with the entry used last at
 * the back. Find and Keep move an entry to the back or append one there. Keep trims from the front
 * once the list holds more than the capacity.
 */
#include "window/inspector/PictureCache.h"

namespace tavrel::inspector {

PictureCache::PictureCache(std::size_t capacity) : capacity_(capacity) {}

std::optional<Picture> PictureCache::Find(const std::string& path, const FileKey& key,
                                          int channel) {
    const std::lock_guard lock(mutex_);
    const auto found = Of(kept_, path, channel);
    if (found == kept_.end() || found->key != key)
        return std::nullopt;
    // Splicing moves the node without copying it, so `found` still points at the entry for the
    // return below. A key mismatch returns before this, leaving a stale version where it stands.
    kept_.splice(kept_.end(), kept_, found);
    return found->picture;
}

std::optional<Picture> PictureCache::Last(const std::string& path, int channel) const {
    const std::lock_guard lock(mutex_);
    const auto found = Of(kept_, path, channel);
    return found == kept_.end() ? std::nullopt : std::optional<Picture>(found->picture);
}

void PictureCache::Keep(const std::string& path, const FileKey& key, int channel, Picture picture) {
    const std::lock_guard lock(mutex_);
    if (const auto found = Of(kept_, path, channel); found != kept_.end())
        kept_.erase(found);
    kept_.push_back({path, key, channel, std::move(picture)});
    // With a capacity of 0, the picture just kept is dropped at once.
    while (kept_.size() > capacity_)
        kept_.pop_front();
}

} // namespace tavrel::inspector
