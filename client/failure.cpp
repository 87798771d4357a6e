/*
 * Builds the failure values that handlers return, each with exit status 1; a status or a response
 * body is first put into the translated "Failed: %s" text.
 */
#include "client/failure.h"

#include "client/reason.h"
#include "i18n/i18n.h"
#include "util/format.h"

namespace ob {

const std::string& Failure::Text() const {
  // Static, because the returned reference must outlive the call.
  static const std::string kNone;
  return texts.empty() ? kNone : texts.front();
}

Failure CommandError(std::string text) { return Failure{{std::move(text)}, 1}; }

Failure ErrorList(std::vector<std::string> texts) { return Failure{std::move(texts), 1}; }

Failure PlainError(std::string text) { return Failure{{std::move(text)}, 1}; }

Failure StatusFailure(long status) {
  return PlainError(Fill(T("Failed: %s"), {ReasonPhrase(status)}));
}

Failure BodyFailure(std::string_view body) { return PlainError(Fill(T("Failed: %s"), {body})); }

}  // namespace ob
