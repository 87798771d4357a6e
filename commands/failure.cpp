#include "commands/failure.h"

#include "client/escape.h"
#include "client/reason.h"
#include "client/request.h"
#include "i18n/i18n.h"
#include "util/format.h"

namespace ob {

Failure TextFailure(std::string text) { return Failure{std::move(text)}; }

Failure RequestFailure(const RequestError& error) { return TextFailure(error.text); }

Failure StatusFailure(long status) {
  return TextFailure(Fill(T("Failed: %s"), {ReasonPhrase(status)}));
}

Failure BodyFailure(std::string_view body) {
  return TextFailure(Fill(T("Failed: %s"), {EscapeServiceText(body)}));
}

}  // namespace ob
