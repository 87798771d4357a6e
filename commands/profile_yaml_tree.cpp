// Reading a YAML profile text into the syntax tree, from the YAML library's
// parse events (its node tree would double the time and memory of a large
// profile).
#include <exception>
#include <istream>
#include <map>
#include <streambuf>
#include <string>
#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include "commands/profile_tree.h"

namespace ob::profile {

namespace {

// Reads a text in place, without copying it into a string stream.
class ViewBuf : public std::streambuf {
 public:
  explicit ViewBuf(std::string_view s) {
    char* p = const_cast<char*>(s.data());
    setg(p, p, p + s.size());
  }
};

// Nodes plus text bytes: the measure of what an alias copies.
std::size_t Units(const DocNode& n) {
  std::size_t u = 1 + n.text.size();
  for (const DocNode& i : n.items) u += Units(i);
  for (const auto& [k, v] : n.members) u += 1 + k.size() + Units(v);
  return u;
}

class TreeBuilder : public YAML::EventHandler {
 public:
  // Aliases let a small text name the same subtree again and again; what
  // they copy is capped at twice the text's size (plus a margin), far more
  // than any real reuse of an anchor needs, so that a few lines of text
  // cannot expand into gigabytes.
  explicit TreeBuilder(std::size_t text_size) : alias_budget_(2 * text_size + 65536) {}

  DocNode root;
  std::string error;

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark& m, YAML::anchor_t a) override {
    if (error.empty()) Complete(DocNode{.line = m.line + 1}, a);
  }
  void OnScalar(const YAML::Mark& m, const std::string&, YAML::anchor_t a, const std::string& value) override {
    if (error.empty()) Complete(DocNode{.kind = DocNode::Kind::Text, .text = value, .line = m.line + 1}, a);
  }
  void OnAlias(const YAML::Mark& m, YAML::anchor_t a) override {
    if (!error.empty()) return;
    auto it = anchors_.find(a);
    if (it == anchors_.end()) {
      // An alias inside the very node its anchor names.
      error = "yaml: line " + std::to_string(m.line + 1) + ": an alias refers to a node that encloses it";
      return;
    }
    if (it->second.units > alias_budget_) {
      error = "yaml: line " + std::to_string(m.line + 1) + ": aliases expand the document too much";
      return;
    }
    alias_budget_ -= it->second.units;
    DocNode copy = it->second.node;
    copy.line = m.line + 1;
    Complete(std::move(copy), 0);
  }
  void OnSequenceStart(const YAML::Mark& m, const std::string&, YAML::anchor_t a, YAML::EmitterStyle::value) override {
    if (error.empty()) open_.push_back(Frame{DocNode{.kind = DocNode::Kind::List, .line = m.line + 1}, a});
  }
  void OnSequenceEnd() override { Close(); }
  void OnMapStart(const YAML::Mark& m, const std::string&, YAML::anchor_t a, YAML::EmitterStyle::value) override {
    if (error.empty()) open_.push_back(Frame{DocNode{.kind = DocNode::Kind::Map, .line = m.line + 1}, a});
  }
  void OnMapEnd() override { Close(); }

 private:
  struct Frame {
    DocNode node;
    YAML::anchor_t anchor = 0;
    bool have_key = false;
    std::string key;  // empty for a key that is not a scalar: it matches no member
  };
  struct Anchored {
    DocNode node;
    std::size_t units = 0;
  };

  void Close() {
    if (!error.empty() || open_.empty()) return;
    Frame f = std::move(open_.back());
    open_.pop_back();
    Complete(std::move(f.node), f.anchor);
  }

  void Complete(DocNode n, YAML::anchor_t anchor) {
    if (anchor != 0) anchors_[anchor] = Anchored{n, Units(n)};
    if (open_.empty()) {
      root = std::move(n);
      return;
    }
    Frame& top = open_.back();
    if (top.node.kind == DocNode::Kind::List) {
      top.node.items.push_back(std::move(n));
    } else if (!top.have_key) {
      top.key = n.kind == DocNode::Kind::Text ? std::move(n.text) : std::string();
      top.have_key = true;
    } else {
      top.node.members.emplace_back(std::move(top.key), std::move(n));
      top.key.clear();
      top.have_key = false;
    }
  }

  std::vector<Frame> open_;
  std::map<YAML::anchor_t, Anchored> anchors_;
  std::size_t alias_budget_;
};

}  // namespace

std::expected<DocNode, std::string> ParseYamlTree(std::string_view text) {
  ViewBuf buf(text);
  std::istream in(&buf);
  TreeBuilder builder(text.size());
  try {
    YAML::Parser parser(in);
    parser.HandleNextDocument(builder);
  } catch (const YAML::Exception& e) {
    // The library's text for too deep a nesting does not say so.
    bool deep = dynamic_cast<const YAML::DeepRecursion*>(&e) != nullptr;
    std::string msg = deep ? "the document nests too deeply" : e.msg;
    if (e.mark.is_null()) return std::unexpected("yaml: " + msg);
    return std::unexpected("yaml: line " + std::to_string(e.mark.line + 1) + ", column " +
                           std::to_string(e.mark.column + 1) + ": " + msg);
  } catch (const std::exception& e) {
    return std::unexpected(std::string("yaml: ") + e.what());
  }
  if (!builder.error.empty()) return std::unexpected(builder.error);
  return std::move(builder.root);
}

}  // namespace ob::profile
