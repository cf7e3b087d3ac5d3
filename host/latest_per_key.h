// Per key, the newest value waiting for delivery: a producer faster than its
// consumer replaces what is waiting instead of queuing behind it.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace brindlow {

template <class V>
class LatestPerKey {
 public:
  // True when nothing was waiting for `key`: the caller then schedules one
  // `take`. False when an undelivered value was replaced.
  bool put(const std::string& key, V value) {
    std::lock_guard lock(mutex_);
    return slots_.insert_or_assign(key, std::move(value)).second;
  }

  // The waiting value, which leaves the slot free for the next `put`.
  std::optional<V> take(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = slots_.find(key);
    if (it == slots_.end()) return std::nullopt;
    V value = std::move(it->second);
    slots_.erase(it);
    return value;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, V, std::less<>> slots_;
};

}  // namespace brindlow
