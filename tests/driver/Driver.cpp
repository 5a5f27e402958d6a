/*
 * Turns script lines into built-in commands or calls from the request table and prints the
 * results. Run feeds each line to Execute, which splits it into tokens and tries the built-in
 * names first, then hands a table entry to CallRequest. Errors go through Fail, which records them
 * without stopping the script, so later lines still run and only the final result tells of the
 * failure. Callback lines are printed from other threads and can come between a command and its
 * ret line.
 */
#include "Driver.h"

#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

#include "Output.h"
#include "RequestCalls.h"
#include "lumora/LumoraTestHooks.h"

namespace palvo::driver {
namespace {

// Output buffers of the configuration queries: the GUI's sizes by default,
// and a bound on what a script may ask for.
constexpr int kAddressBufferSize = 255;
constexpr int kUrlBufferSize = 1204;
constexpr int kMaxBufferSize = 1 << 16;
// Longest sleep or wait a script may ask for.
constexpr long long kMaxWaitMs = 10LL * 60 * 1000;

// Matches the whole name, case included; a linear search is enough for one lookup per line.
const FxRequest* FindRequest(const std::string& name) {
  for (int r = 0; r < kFxRequestCount; ++r) {
    if (name == kFxRequests[r].name) return &kFxRequests[r];
  }
  return nullptr;
}

// Joins token texts with single blanks, so echo a   "b c" prints echo a b c: the original spacing
// and the quotes are gone.
std::string Join(const std::vector<Token>& tokens, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < tokens.size(); ++i) {
    if (i > from) text += ' ';
    text += tokens[i].text;
  }
  return text;
}

}  // namespace

bool Driver::Run(std::istream& script) {
  std::string line;
  while (std::getline(script, line)) {
    // Counted before Execute, blank and comment lines included, so the number in an error line is
    // the script's own, starting at 1.
    ++m_lineNumber;
    if (!Execute(line)) break;
  }
  return !m_failed;
}

void Driver::Fail(const std::string& message) {
  m_failed = true;
  Output::Instance().Line("error " + std::to_string(m_lineNumber) + " " + message);
}

bool Driver::Execute(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos || line[first] == '#') return true;
  std::string error;
  std::optional<std::vector<Token>> tokens = SplitLine(line, error);
  if (!tokens) {
    Fail(error);
    return true;
  }
  if (tokens->empty()) return true;
  const std::string& command = (*tokens)[0].text;
  const std::size_t argc = tokens->size() - 1;

  if (command == "quit") return false;
  if (command == "echo") {
    Output::Instance().Line("echo " + Join(*tokens, 1));
    return true;
  }
  if (command == "sleep" || command == "wait") {
    const bool wait = command == "wait";
    // sleep <ms>; wait <family>.<slot> [<ms>]
    const std::size_t timeArg = wait ? 2 : 1;
    // With timeArg 2, wait passes with one or two arguments; with timeArg 1, sleep needs exactly
    // one.
    if (argc < 1 || argc > timeArg || (!wait && argc != 1)) {
      Fail(wait ? "usage: wait <family>.<slot> [<ms>]" : "usage: sleep <ms>");
      return true;
    }
    long long ms = kDefaultWaitMs;
    // Only false for a wait that names just its slot, which then keeps the default of 10000 ms.
    if (argc == timeArg) {
      std::optional<long long> parsed = ParseInteger((*tokens)[timeArg].text, 0, kMaxWaitMs);
      if (!parsed) {
        Fail("bad time: " + (*tokens)[timeArg].text);
        return true;
      }
      ms = *parsed;
    }
    if (!wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    } else if (!Output::Instance().Wait((*tokens)[1].text, std::chrono::milliseconds(ms))) {
      // A time-out marks the run as failed, but the script goes on with its next line.
      Fail("timeout waiting for " + (*tokens)[1].text);
    }
    return true;
  }
  if (command == "camera-plug" || command == "camera-unplug") {
    // A test-pattern camera of the video engine comes or goes, as a webcam
    // plugged in or out (the engine's test hooks).
    if (argc != 1) {
      Fail("usage: " + command + " <name>");
      return true;
    }
    const std::string& name = (*tokens)[1].text;
    const bool done = command == "camera-plug" ? lumora::testhooks::AddTestPatternCamera(name)
                                               : lumora::testhooks::RemoveTestPatternCamera(name);
    Output::Instance().Line("ret " + command + " " + (done ? "1" : "0"));
    return true;
  }
  const FxRequest* request = FindRequest(command);
  if (request == nullptr) {
    Fail("unknown command: " + command);
    return true;
  }
  CallRequest(*request, *tokens);
  return true;
}

// Converts the tokens after the command name as the request's kinds string tells, one letter per
// argument, then makes the call. Buffer queries take another path, as their argument is a size and
// their result is text.
void Driver::CallRequest(const FxRequest& request, const std::vector<Token>& tokens) {
  const std::size_t argc = tokens.size() - 1;
  FxArg args[8] = {};

  if (request.mode == FX_SEND_BUFFER) {
    // A nonzero msgId2 marks a query that also yields a port: it gets the address buffer here and
    // its port on the ret line below.
    int size = request.msgId2 != 0 ? kAddressBufferSize : kUrlBufferSize;
    if (argc > 1) {
      Fail(std::string("usage: ") + request.name + " [<buffer size>]");
      return;
    }
    if (argc == 1) {
      std::optional<long long> parsed = ParseInteger(tokens[1].text, 1, kMaxBufferSize);
      if (!parsed) {
        Fail("bad buffer size: " + tokens[1].text);
        return;
      }
      size = static_cast<int>(*parsed);
    }
    // Zero-filled, so a call that writes nothing prints as "". Quote reads through c_str and so
    // stops at the first zero byte.
    std::string buffer(static_cast<std::size_t>(size), '\0');
    int port = 0;
    args[0].out = buffer.data();
    args[0].n = size;
    args[1].port = &port;
    request.call(args);
    std::string line = std::string("ret ") + request.name + " " + Quote(buffer.c_str());
    if (request.msgId2 != 0) line += " " + std::to_string(port);
    Output::Instance().Line(line);
    return;
  }

  const std::size_t expected = std::strlen(request.kinds);
  if (argc != expected) {
    Fail(std::string(request.name) + " takes " + std::to_string(expected) + " arguments (" + request.kinds +
         ")");
    return;
  }
  // The pointers stored in args point into the tokens, which the caller keeps alive until the call
  // has returned.
  for (std::size_t k = 0; k < expected; ++k) {
    const Token& token = tokens[k + 1];
    FxArg& arg = args[k];
    bool ok = true;
    switch (request.kinds[k]) {
      case 'S':
        arg.s = token.null ? nullptr : token.text.c_str();
        break;
      // Bytes go with their length, so a zero byte written as \x00 gets through; an S argument is
      // passed as a C string without one.
      case 'Y':
        arg.p = token.null ? nullptr : token.text.data();
        arg.n = token.null ? 0 : static_cast<int>(token.text.size());
        break;
      case 'I': {
        // The int bounds make the cast below lossless: 2147483648 is refused instead of wrapping.
        std::optional<long long> value = ParseInteger(token.text, INT_MIN, INT_MAX);
        ok = value.has_value();
        arg.i = static_cast<int>(value.value_or(0));
        break;
      }
      case 'L': {
        std::optional<long long> value = ParseInteger(token.text, LLONG_MIN, LLONG_MAX);
        ok = value.has_value();
        arg.l = value.value_or(0);
        break;
      }
      case 'B': {
        std::optional<bool> value = ParseBool(token.text);
        ok = value.has_value();
        arg.b = value.value_or(false);
        break;
      }
    }
    // Returns before the call, so a request goes out only when all its arguments were converted.
    if (!ok) {
      Fail(std::string(request.name) + ": bad argument " + std::to_string(k + 1) + ": " + token.text);
      return;
    }
  }
  request.call(args);
  if (request.mode == FX_SEND) {
    // The result is read from the slot after the last argument, args[2] for a request with two
    // kinds. With eight slots, such a request can have at most seven arguments.
    Output::Instance().Line(std::string("ret ") + request.name + " " + (args[expected].b ? "1" : "0"));
  }
}

}  // namespace palvo::driver
