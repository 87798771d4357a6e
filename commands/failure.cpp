#include "commands/failure.h"

#include "client/escape.h"
#include "client/reason.h"
#include "client/request.h"
#include "i18n/i18n.h"
#include "util/format.h"

namespace ob {

Failure TextFailure(std::string text) { return Failure{FailureKind::kInput, std::move(text)}; }

Failure ReportedFailure() { return Failure{FailureKind::kReported, {}}; }

Failure RequestFailure(const RequestError& error) { return Failure{FailureKind::kRequest, error.text}; }

Failure StatusFailure(long status) {
  return Failure{FailureKind::kService, Fill(T("Failed: %s"), {ReasonPhrase(status)})};
}

Failure BodyFailure(std::string_view body) {
  return Failure{FailureKind::kService, Fill(T("Failed: %s"), {EscapeServiceText(body)})};
}

}  // namespace ob
