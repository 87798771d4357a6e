// Reading a JSON profile text into the syntax tree, through the JSON
// library's event interface so that repeated keys and their order survive.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>

#include "commands/profile_tree.h"
#include "util/jsons/utf8.h"

namespace ob::profile {

namespace {

using json = nlohmann::json;

class TreeBuilder : public nlohmann::json_sax<json> {
 public:
  DocNode root;
  std::string error;

  bool null() override { return Put(DocNode{}); }
  bool boolean(bool b) override { return Put(DocNode{.kind = DocNode::Kind::Bool, .text = b ? "true" : "false"}); }
  bool number_integer(number_integer_t v) override {
    // Only negative numbers arrive here; "-0" keeps its sign so that it is
    // never taken for a whole number.
    return Put(DocNode{.kind = DocNode::Kind::Number, .text = v == 0 ? "-0" : std::to_string(v)});
  }
  bool number_unsigned(number_unsigned_t v) override {
    return Put(DocNode{.kind = DocNode::Kind::Number, .text = std::to_string(v)});
  }
  bool number_float(number_float_t, const string_t& s) override {
    return Put(DocNode{.kind = DocNode::Kind::Number, .text = s});
  }
  bool string(string_t& s) override { return Put(DocNode{.kind = DocNode::Kind::Text, .text = std::move(s)}); }
  bool binary(binary_t&) override { return Put(DocNode{}); }  // not produced by JSON text
  bool start_object(std::size_t) override { return Open(DocNode::Kind::Map); }
  bool key(string_t& k) override {
    key_ = std::move(k);
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(DocNode::Kind::List); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    // The library's text begins with its own tag "[json.exception...] ".
    std::string_view what = ex.what();
    if (auto close = what.find("] "); !what.empty() && what.front() == '[' && close != std::string_view::npos)
      what.remove_prefix(close + 2);
    error = "json: " + std::string(what);
    return false;
  }

 private:
  bool Put(DocNode n) {
    if (open_.empty()) {
      root = std::move(n);
      return true;
    }
    DocNode* top = open_.back();
    if (top->kind == DocNode::Kind::List) {
      top->items.push_back(std::move(n));
    } else {
      top->members.emplace_back(std::move(key_), std::move(n));
    }
    return true;
  }
  // Only the innermost open node's vector grows, and none of its elements is
  // on the stack then, so the pointers stay valid.
  DocNode* Last() {
    if (open_.empty()) return &root;
    DocNode* top = open_.back();
    return top->kind == DocNode::Kind::List ? &top->items.back() : &top->members.back().second;
  }
  bool Open(DocNode::Kind kind) {
    if (open_.size() >= kMaxJsonDepth) {
      error = "json: the document nests deeper than " + std::to_string(kMaxJsonDepth) + " levels";
      return false;
    }
    Put(DocNode{.kind = kind});
    open_.push_back(Last());
    return true;
  }
  bool Close() {
    // The spare room of the grown vectors would last as long as the tree.
    open_.back()->items.shrink_to_fit();
    open_.back()->members.shrink_to_fit();
    open_.pop_back();
    return true;
  }

  std::vector<DocNode*> open_;
  std::string key_;
};

}  // namespace

std::expected<DocNode, std::string> ParseJsonTree(std::string_view text) {
  // The parser takes a NUL byte for the end of the input and would accept a
  // profile followed by "\0anything"; JSON has no place for one.
  if (auto nul = text.find('\0'); nul != std::string_view::npos) {
    const std::string_view before = text.substr(0, nul);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t line_start = before.rfind('\n');
    const std::size_t column = line_start == std::string_view::npos ? nul + 1 : nul - line_start;
    return std::unexpected("json: parse error at line " + std::to_string(line) + ", column " +
                           std::to_string(column) + ": invalid character NUL");
  }
  std::string storage;
  std::string_view input = jsons::ReplaceInvalidUtf8(text, storage);
  TreeBuilder builder;
  try {
    bool ok = json::sax_parse(input.begin(), input.end(), &builder, json::input_format_t::json, true, false);
    if (!ok) {
      if (builder.error.empty()) builder.error = "json: the text could not be read";
      return std::unexpected(builder.error);
    }
  } catch (const std::exception& e) {
    return std::unexpected(std::string("json: ") + e.what());
  }
  return std::move(builder.root);
}

}  // namespace ob::profile
