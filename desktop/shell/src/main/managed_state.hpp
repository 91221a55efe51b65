#pragma once

#include <map>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace nerio::shell {

// Values registered with the window shell, one per type, looked up by type. Used on the main thread
// only: the setup step registers, the command handlers and the exit handler read.
class ManagedState {
 public:
  ManagedState() = default;
  ManagedState(const ManagedState&) = delete;
  ManagedState& operator=(const ManagedState&) = delete;
  ~ManagedState() { clear(); }

  // Registers the value. When a value of this type is registered already, the new one is destroyed on
  // return and false is answered.
  template <class T>
  bool manage(T value) {
    if (values_.contains(std::type_index(typeid(T)))) return false;
    values_.emplace(std::type_index(typeid(T)), std::make_shared<T>(std::move(value)));
    return true;
  }

  template <class T>
  T* try_get() const noexcept {
    const auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // Destroys every value, which for the supervisor handle stops the agent.
  void clear() noexcept { values_.clear(); }

 private:
  std::map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace nerio::shell
