// The host's command table and event list against the page's typed bridge:
// both sides must name the same commands, arguments, answers, events and
// payload fields, so a rename on one side alone fails here.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/tests/host_fixture.h"

namespace brindlow::testing {
namespace {

// A type as both sides are compared: a JSON type name, plus the fields of an
// object (by name) or the items of an array (by position).
struct Shape {
  // Types are compared as plain strings, and fields hold one level only: a field that is itself an
  // object is recorded as its type name, without its own fields.
  std::string type;
  std::map<std::string, std::string> fields;
  std::vector<std::string> items;
};

// --- The host's side --------------------------------------------------------

Shape host_shape(JsonType type, const Fields& fields) {
  Shape s{std::string(type_name(type)), {}, {}};
  for (const Field& f : fields) {
    // An entry without a name is left out, for arrays too, although their items keep only the type
    // and the position.
    if (f.name.empty()) continue;
    if (type == JsonType::Array) {
      s.items.emplace_back(type_name(f.type));
    } else {
      s.fields[std::string(f.name)] = type_name(f.type);
    }
  }
  return s;
}

// --- The page's side: just enough TypeScript for the bridge's interfaces ----

std::string without_comments(const std::string& src) {
  // Quotes and comments are recognised in a single pass, so a // inside a string starts no comment
  // and an apostrophe inside a comment opens no string. Each branch sets `end` to the last
  // character it has dealt with.
  std::string out;
  for (std::size_t i = 0; i < src.size(); ++i) {
    const char c = src[i];
    std::size_t end = std::string::npos;
    if (c == '\'' || c == '"' || c == '`') {
      end = src.find(c, i + 1);
      out += src.substr(i, end - i + 1);
    } else if (src.compare(i, 2, "//") == 0) {
      // Stops one short of the newline so that it is still copied. On a last line without a
      // newline, npos - 1 is still a huge index, and the loop ends after this comment.
      end = src.find('\n', i) - 1;
    } else if (src.compare(i, 2, "/*") == 0) {
      end = src.find("*/", i) + 1;
    } else {
      out += c;
      continue;
    }
    // An unclosed quote leaves npos here, and an unclosed block comment further into the text
    // wraps npos + 1 round to 0, which is below `i`. Both end the scan with what was gathered so
    // far.
    if (end == std::string::npos || end < i) break;
    i = end;
  }
  return out;
}

std::string trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  // Blank text has to leave here, since substr throws when it is given npos as its start.
  if (first == std::string_view::npos) return "";
  return std::string(s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1));
}

// Splits `text` at `sep` where no bracket is open and outside quotes.
std::vector<std::string> split_top(std::string_view text, char sep) {
  // With ';' the text `a: string; b: { x: number; y: number };` gives two parts, because the inner
  // semicolons sit at depth 1. `sep` must not be a bracket or a quote, as those are tested first.
  std::vector<std::string> parts;
  int depth = 0;
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      i = text.find(c, i + 1);
      if (i == std::string_view::npos) break;
    } else if (c == '=' && i + 1 < text.size() && text[i + 1] == '>') {
      // Steps over the `>` of an arrow, which would otherwise close a bracket that was never
      // opened and leave the depth at -1, so no later separator would count.
      ++i;
    } else if (c == '{' || c == '[' || c == '(' || c == '<') {
      ++depth;
    } else if (c == '}' || c == ']' || c == ')' || c == '>') {
      --depth;
    } else if (c == sep && depth == 0) {
      parts.push_back(trim(text.substr(from, i - from)));
      from = i + 1;
    }
  }
  parts.push_back(trim(text.substr(from)));
  // Drops the empty part after a closing semicolon or before a leading `|`. Callers may therefore
  // look at the first character of a part without checking for an empty one.
  std::erase(parts, "");
  return parts;
}

// Looks interfaces up by text search in the comment-free source; nothing is parsed in advance. The
// usual path is interface_body() for the text between the braces, members() to cut it into names
// and types, then type_of() for a JSON type name or shape_of() to go one level deeper. The static
// helpers work on any fragment, while type_of() and shape_of() need the source to resolve named
// interfaces.
class PageBridge {
 public:
  explicit PageBridge(const std::string& source) : src_(without_comments(source)) {}

  // The body of `interface <name> { ... }`, without its braces.
  std::optional<std::string> interface_body(std::string_view name) const {
    // The match is literal: one space on each side of the name, then the brace. The space after
    // the name also keeps a longer name with the same beginning from matching.
    const std::string head = "interface " + std::string(name) + " {";
    const std::size_t at = src_.find(head);
    if (at == std::string::npos) return std::nullopt;
    // The last character of `head` is the opening brace, which is where braced() has to start.
    return braced(at + head.size() - 1);
  }

  // Members of a type literal's body: name (quotes and `?` dropped) to type.
  static std::vector<std::pair<std::string, std::string>> members(std::string_view body) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& member : split_top(body, ';')) {
      // Only the first colon divides, so `args: { id: number }` gives `args` and `{ id: number }`.
      const std::size_t colon = member.find(':');
      if (colon == std::string::npos) continue;
      std::string name = trim(std::string_view(member).substr(0, colon));
      // The question mark goes first because it follows the closing quote: `'a'?` becomes `'a'`
      // and then `a`.
      if (!name.empty() && name.back() == '?') name.pop_back();
      if (!name.empty() && (name.front() == '\'' || name.front() == '"'))
        name = name.substr(1, name.size() - 2);
      out.emplace_back(name, trim(std::string_view(member).substr(colon + 1)));
    }
    return out;
  }

  // The inside of a type literal `{ ... }`.
  static std::string shape_body(std::string_view text) {
    const std::string t = trim(text);
    // Text that is no literal gives an empty body and so no members. A command's `args` and
    // `result` then read as "?".
    return t.starts_with("{") && t.ends_with("}") ? t.substr(1, t.size() - 2) : "";
  }

  // The JSON type a TypeScript type stands for; "?" when this reader can't say.
  std::string type_of(std::string_view text) const {
    std::vector<std::string> alternatives = split_top(text, '|');
    // `undefined` goes before the size is checked, so `null | undefined` is still "null", while
    // `string | null` becomes "string" and a lone `undefined` becomes "?".
    std::erase(alternatives, "undefined");
    if (alternatives.size() > 1) std::erase(alternatives, "null");
    if (alternatives.empty()) return "?";
    std::string kind;
    for (const std::string& alt : alternatives) {
      const std::string one = single_type(alt);
      // All alternatives must agree: `'a' | 'b'` is "string", but `string | number` is "?".
      if (!kind.empty() && kind != one) return "?";
      kind = one;
    }
    return kind;
  }

  // The fields or items of a type: a literal, a tuple or a named interface.
  Shape shape_of(std::string_view text) const {
    Shape s{type_of(text), {}, {}};
    const std::string t = trim(text);
    std::optional<std::string> body;
    if (t.starts_with("{")) body = shape_body(t);
    // The check for empty text is needed because is_identifier() accepts it. A built-in name such
    // as `string` gets this far too, finds no interface and so has no fields.
    if (!t.empty() && is_identifier(t)) body = interface_body(t);
    if (t.starts_with("[")) {
      // Only a tuple lists items, and its closing bracket must be the last character. `number[]`
      // is also an "array" but leaves the items empty, so it matches a host array that names none.
      for (const std::string& item : split_top(std::string_view(t).substr(1, t.size() - 2), ',')) {
        std::string it = item;
        if (!it.empty() && it.back() == '?') it.pop_back();
        s.items.push_back(type_of(it));
      }
    } else if (body) {
      for (const auto& [name, type] : members(*body)) s.fields[name] = type_of(type);
    }
    return s;
  }

 private:
  static bool is_identifier(const std::string& t) {
    // The cast matters because isalnum is undefined for negative values, which a plain char may
    // hold.
    return std::all_of(t.begin(), t.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
  }

  std::string single_type(const std::string& t) const {
    if (t == "null" || t == "number" || t == "string" || t == "boolean") return t;
    if (t == "true" || t == "false") return "boolean";
    if (t.front() == '\'' || t.front() == '"') return "string";
    // Tested before the leading brace so that `{ a: number }[]` counts as an array and not as an
    // object.
    if (t.front() == '[' || t.ends_with("[]")) return "array";
    if (t.front() == '{' || (is_identifier(t) && interface_body(t))) return "object";
    return "?";
  }

  // `open` must be the index of a `{`: that brace raises the depth to 1, and its partner brings it
  // back to 0. A brace that is never closed gives an empty body.
  std::string braced(std::size_t open) const {
    int depth = 0;
    for (std::size_t i = open; i < src_.size(); ++i) {
      if (src_[i] == '{') ++depth;
      if (src_[i] == '}' && --depth == 0) return src_.substr(open + 1, i - open - 1);
    }
    return "";
  }

  std::string src_;
};

// A file that can't be opened gives an empty string and no error, so the caller has to check for
// that.
std::string read_text(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// --- Comparing --------------------------------------------------------------

// A host field typed `any` is relayed unread: the page may type it as it likes.
void compare(const std::string& where, const Shape& host, const Shape& page, std::vector<std::string>& out) {
  // Differences are appended and the comparison goes on, so one run reports them all. A page type
  // read as "?" shows up here as a mismatch unless the host says `any`.
  if (host.type != "any" && host.type != page.type) {
    out.push_back(where + ": the host has " + host.type + ", the page " + page.type);
  }
  for (const auto& [name, type] : host.fields) {
    auto it = page.fields.find(name);
    if (it == page.fields.end()) {
      out.push_back(where + "." + name + ": only the host has it");
    } else if (type != "any" && type != it->second) {
      out.push_back(where + "." + name + ": the host has " + type + ", the page " + it->second);
    }
  }
  for (const auto& [name, type] : page.fields) {
    if (!host.fields.contains(name)) out.push_back(where + "." + name + ": only the page has it");
  }
  // Items have no names to report, so one message covers a different count, order or type.
  if (host.type == "array" && host.items != page.items) {
    out.push_back(where + ": the host's items differ from the page's");
  }
}

template <class HostList>
void compare_lists(std::string_view kind, const HostList& host,
                   const std::map<std::string, std::string>& page, std::vector<std::string>& out,
                   auto&& each) {
  // Gathers the host's names during the first pass so that the second can find those only the page
  // has. `each` runs just for names both sides share, with the host's entry and the page's type
  // text.
  std::set<std::string> host_names;
  for (const auto& entry : host) {
    const std::string name(entry.name);
    host_names.insert(name);
    auto it = page.find(name);
    if (it == page.end()) {
      out.push_back(std::string(kind) + " `" + name + "`: only the host has it");
    } else {
      each(entry, it->second);
    }
  }
  for (const auto& [name, type] : page) {
    if (!host_names.contains(name))
      out.push_back(std::string(kind) + " `" + name + "`: only the page has it");
  }
}

std::map<std::string, std::string> page_members(const PageBridge& page, std::string_view interface_name) {
  std::map<std::string, std::string> out;
  // A missing interface leaves the map empty, and every name of the host is then reported as
  // missing from the page.
  if (auto body = page.interface_body(interface_name)) {
    for (auto& [name, type] : PageBridge::members(*body)) out[name] = type;
  }
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(Protocol, HostAndPageNameTheSameCommandsAndEvents) {
  const std::string source = read_text(BRINDLOW_PAGE_BRIDGE);
  // Stops here because an unreadable file would otherwise be reported as a long list of commands
  // and events missing from the page.
  ASSERT_FALSE(source.empty()) << "cannot read " << BRINDLOW_PAGE_BRIDGE;
  const PageBridge page(source);
  std::vector<std::string> differences;

  compare_lists("command", commands(), page_members(page, "Commands"), differences,
                [&](const CommandSpec& c, const std::string& page_type) {
                  const std::string where = "command `" + std::string(c.name) + "`";
                  // A part the page leaves out is read below as an empty string. Its type is then
                  // "?", so the gap is reported instead of passing unnoticed.
                  std::map<std::string, std::string> parts;
                  for (auto& [name, type] : PageBridge::members(page.shape_body(page_type)))
                    parts[name] = type;
                  // A command without arguments: the page passes none.
                  const Shape args =
                      parts["args"] == "undefined" ? Shape{"object", {}, {}} : page.shape_of(parts["args"]);
                  compare(where + " args", host_shape(JsonType::Object, c.args), args, differences);
                  // Answers by type only: the host lists no answer's fields.
                  compare(where + " answer", host_shape(c.answer, {}),
                          Shape{page.type_of(parts["result"]), {}, {}}, differences);
                });

  // The event list holds pointers, while compare_lists() reads `entry.name` from objects, hence
  // the copies.
  std::vector<EventSpec> events;
  for (const EventSpec* e : event::kAll) events.push_back(*e);
  compare_lists("event", events, page_members(page, "Events"), differences,
                [&](const EventSpec& e, const std::string& page_type) {
                  compare("event `" + std::string(e.name) + "` payload", host_shape(e.payload, e.fields),
                          page.shape_of(page_type), differences);
                });

  EXPECT_TRUE(differences.empty()) << "host/bridge.cpp and host/events.h against " << BRINDLOW_PAGE_BRIDGE
                                   << ":\n"
                                   << joined(differences);
}

}  // namespace
}  // namespace brindlow::testing
