// JsonObj: an object by reference; every method goes through the library's
// replaceable operations.
#include "util/jsons/jsons.h"

namespace ob::jsons {

JsonObj JsonObj::Empty() { return JsonObj(std::make_shared<Members>()); }

std::string JsonObj::Dump() const { return jsons::Dump(Value(*this)); }

std::pair<Value, bool> JsonObj::Set(std::string_view path, Value v) {
  if (!members_) return {Value(), false};
  return jsons::Set(Value(*this), path, std::move(v));
}

}  // namespace ob::jsons
