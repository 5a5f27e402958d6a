/*
 * Collects the arguments of one facade call into a parameter list and hands its text to
 * CoreBinding. Each adder appends an item to m_params, counts it in m_items and, when detail lines
 * are on, adds a readable form to m_traceArgs. Post and Send then build the text through Text(),
 * pass it on and write a trace line, or an error line when nothing is bound.
 */
#include "Request.h"

#include <string>

#include "CoreBinding.h"
#include "palvo/Log.h"

namespace facadex {
namespace {

constexpr std::string_view kMasked = "******";
// Detail lines (level 5) are written only above this output level.
constexpr int kDetailLevel = 4;

}  // namespace

// The level is read once, so a change while the list is being built cannot leave a half-filled
// trace: level 4 gives no tracing, 5 does.
Request::Request(const char* exportName, int msgId)
    : m_exportName(exportName),
      m_msgId(msgId),
      m_tracing(CLogController::getInstance()->GetOutputLevel() > kDetailLevel) {}

Request& Request::String(const char* value) {
  const char* text = value ? value : "";
  m_params.AddCString(text);
  ++m_items;
  TraceArgument(text);
  return *this;
}

// The mask is the same for any value, so the trace shows neither the length nor whether the text
// was null.
Request& Request::Secret(const char* value) {
  m_params.AddCString(value ? value : "");
  ++m_items;
  TraceArgument(kMasked);
  return *this;
}

Request& Request::Int(int value) {
  m_params.AddInt(value);
  ++m_items;
  // Tested here as well, to spare the string conversion when no trace is wanted.
  if (m_tracing) TraceArgument(std::to_string(value));
  return *this;
}

Request& Request::SecretInt(int value) {
  m_params.AddInt(value);
  ++m_items;
  TraceArgument(kMasked);
  return *this;
}

Request& Request::LongLong(long long value) {
  m_params.AddLongLong(value);
  ++m_items;
  if (m_tracing) TraceArgument(std::to_string(value));
  return *this;
}

Request& Request::Bool(bool value) {
  m_params.AddBool(value);
  ++m_items;
  TraceArgument(value ? "1" : "0");
  return *this;
}

Request& Request::Bytes(const void* data, int length) {
  m_params.AddBytes(data, length);
  ++m_items;
  if (m_tracing) TraceArgument("<" + std::to_string(length) + " bytes>");
  return *this;
}

const char* Request::Text() {
  if (m_items == 0) return nullptr;
  // Kept in a member because the returned pointer must outlive this method, until the core call
  // has finished.
  m_text = m_params.ToString();
  return m_text.c_str();
}

void Request::Post() {
  if (!CoreBinding::Instance().Post(m_msgId, Text())) {
    PALVO_LOG_ERROR("%s dropped: the core is not started", m_exportName);
    return;
  }
  Trace("posted", nullptr);
}

std::optional<int> Request::Send() {
  std::optional<int> answer = CoreBinding::Instance().Send(m_msgId, Text());
  if (!answer) {
    PALVO_LOG_ERROR("%s dropped: the core is not started", m_exportName);
    return std::nullopt;
  }
  // An answer of -1 is still an answer and is traced as one.
  if (m_tracing) Trace("sent", std::to_string(*answer).c_str());
  return answer;
}

void Request::TraceArgument(std::string_view value) {
  if (!m_tracing) return;
  if (!m_traceArgs.empty()) m_traceArgs += ", ";
  m_traceArgs += value;
}

void Request::Trace(const char* how, const char* answer) {
  if (!m_tracing) return;
  // The arguments are masked as plain text: inside the parameter list their
  // quotes are escaped, which hides a password attribute from the masking.
  const std::string args = palvo::log::MaskSecrets(m_traceArgs);
  if (answer) {
    PALVO_LOG_DETAIL("UI--->CLIENT %s(%s) %s %d, answer %s", m_exportName, args.c_str(), how, m_msgId,
                     answer);
  } else {
    PALVO_LOG_DETAIL("UI--->CLIENT %s(%s) %s %d", m_exportName, args.c_str(), how, m_msgId);
  }
}

}  // namespace facadex
