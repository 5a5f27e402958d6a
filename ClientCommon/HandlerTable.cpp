/*
 * Puts an object's handler rows on the message bus and later takes the same rows off again, with a
 * non-null m_core marking the table as registered.
 */
#include "HandlerTable.h"

#include "base/Assert.h"
#include "hubrix/CoreInterface.h"

namespace Fundara {

namespace {

// A handler that declares kAnyPool fits whatever pool its row names.
[[maybe_unused]] bool PoolsAgree(std::span<const HandlerEntry> rows) {
  for (const HandlerEntry& row : rows) {
    if (row.handler.pool != hubrix::kAnyPool && row.handler.pool != row.pool) return false;
  }
  return true;
}

[[maybe_unused]] bool EachHandlerOncePerMessage(std::span<const HandlerEntry> rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t j = i + 1; j < rows.size(); ++j) {
      if (rows[i].msgId == rows[j].msgId && rows[i].handler == rows[j].handler) return false;
    }
  }
  return true;
}

}  // namespace

void HandlerTable::Register(CoreInterface* core, void* context, std::span<const HandlerEntry> rows) {
  FUNDARA_ASSERT_MSG(m_core == nullptr, "handler table registered twice");
  FUNDARA_ASSERT_MSG(PoolsAgree(rows), "a handler declares another pool than the one it is registered on");
  FUNDARA_ASSERT_MSG(EachHandlerOncePerMessage(rows), "a handler is listed twice for one message");
  // Where the assertions are compiled out, a second registration is ignored and the first rows
  // stay in force.
  if (core == nullptr || m_core != nullptr) return;
  m_core = core;
  m_context = context;
  m_rows.assign(rows.begin(), rows.end());
  for (const HandlerEntry& row : m_rows) {
    const HandlerFilters& f = row.filters;
    // Either of the two finer filters needs the call that takes all three. Business 2 with
    // envelope type 14 goes through RegisterEx, business 2 alone through RegisterFiltered, and a
    // row of zeros through Register.
    if (f.envelopeType != 0 || f.dataOperType != 0) {
      core->RegisterEx(row.msgId, f.business, f.envelopeType, f.dataOperType, row.handler, context, row.name,
                       row.pool);
    } else if (f.business != 0) {
      core->RegisterFiltered(row.msgId, f.business, row.handler, context, row.name, row.pool);
    } else {
      core->Register(row.msgId, row.handler, context, row.name, row.pool);
    }
  }
}

void HandlerTable::Unregister() {
  if (m_core == nullptr) return;
  for (const HandlerEntry& row : m_rows) m_core->Unregister(row.msgId, row.handler, m_context);
  m_core = nullptr;
  m_context = nullptr;
  m_rows.clear();
}

}  // namespace Fundara
