// The bridge's vocabulary as data: what each command takes and answers, what
// each event carries. Dispatch checks calls against it, and a test holds the
// page's typed bridge to it.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace brindlow {

// JSON types of arguments, answers and payloads; `Any` is passed on unread.
enum class JsonType { Null, Boolean, Number, String, Array, Object, Any };

struct Field {
  std::string_view name;  // empty: an unused slot
  JsonType type = JsonType::Any;
};

// An object's keys in order, or an array's items.
using Fields = std::array<Field, 4>;

struct CommandSpec {
  std::string_view name;
  Fields args;  // every one required
  JsonType answer;
};

struct EventSpec {
  std::string_view name;
  JsonType payload;
  Fields fields;  // of an object or array payload
};

constexpr std::string_view type_name(JsonType type) {
  switch (type) {
    case JsonType::Null:
      return "null";
    case JsonType::Boolean:
      return "boolean";
    case JsonType::Number:
      return "number";
    case JsonType::String:
      return "string";
    case JsonType::Array:
      return "array";
    case JsonType::Object:
      return "object";
    case JsonType::Any:
      break;
  }
  return "any";
}

}  // namespace brindlow
