#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace tabrin::platform {

// Any host object that the page holds by resource id.
class Resource {
 public:
  virtual ~Resource() = default;
};

using ResourceId = std::uint32_t;

// One lock for the table, held only to add, look up or remove. A removed object lives on
// while a running command still holds it, and is released when that command ends.
class ResourceTable {
 public:
  ResourceId add(std::shared_ptr<Resource> resource);
  std::shared_ptr<Resource> get(ResourceId id) const;
  std::shared_ptr<Resource> take(ResourceId id);
  std::size_t size() const;

 private:
  mutable std::mutex lock_;
  std::map<ResourceId, std::shared_ptr<Resource>> entries_;
  ResourceId next_ = 1;
};

}  // namespace tabrin::platform
