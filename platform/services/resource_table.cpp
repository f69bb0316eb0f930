#include "platform/services/resource_table.hpp"

#include <limits>
#include <stdexcept>

namespace tabrin::platform {

ResourceId ResourceTable::add(std::shared_ptr<Resource> resource) {
  const std::lock_guard guard(lock_);
  if (entries_.size() >= std::numeric_limits<ResourceId>::max()) throw std::runtime_error("resource table is full");
  // Ids count up and wrap, skipping any still in use, so an id is unique while its object is held.
  while (entries_.contains(next_)) ++next_;
  const ResourceId id = next_++;
  entries_.emplace(id, std::move(resource));
  return id;
}

std::shared_ptr<Resource> ResourceTable::get(ResourceId id) const {
  const std::lock_guard guard(lock_);
  const auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : it->second;
}

std::shared_ptr<Resource> ResourceTable::take(ResourceId id) {
  const std::lock_guard guard(lock_);
  const auto it = entries_.find(id);
  if (it == entries_.end()) return nullptr;
  auto resource = std::move(it->second);
  entries_.erase(it);
  return resource;
}

std::size_t ResourceTable::size() const {
  const std::lock_guard guard(lock_);
  return entries_.size();
}

}  // namespace tabrin::platform
