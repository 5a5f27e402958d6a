#pragma once

// The core bus as every module sees it.
//
// A message is an int id plus a typed parameter list (ParamXml text).
// Invoke (send) runs every handler of the id on the caller's thread, in
// registration order, without filters, and returns the last handler's result
// (low 32 bits), or -1 when the id has no handler. Post parses the list once,
// copies its strings and buffers, and queues one call per matching handler to
// the handler's numbered pool (or to a forced pool); the sender may free its
// buffers as soon as Post returns. Registrations may carry a business filter,
// an envelope-type filter and a data-operation filter; a post may carry a
// filter value of its own (Dispatch). A registration takes effect at once:
// its handler may run on a pool thread before Register returns.
//
// The order of the operations below is the contract's and does not change;
// PostList, the one operation added after them, comes last.

#include <cstdint>
#include <string>

#include "hubrix/BusHandler.h"

class ParamXml;

// The text of a list (ParamXml::ToString), for the default PostList.
std::string ParamXmlText(const ParamXml& list);

class CoreInterface {
 public:
  virtual ~CoreInterface() = default;

  virtual void SetUserDir(const char* /*dir*/) {}
  virtual void SetBaseDir(const char* /*dir*/) {}
  virtual std::string GetWorkDir() { return {}; }
  virtual std::string GetBaseDir() { return {}; }
  virtual bool Init() = 0;
  virtual void Uninit() = 0;

  // Any thread.
  virtual int Invoke(int msgId, const std::string& params) = 0;
  virtual int Invoke(int msgId, const char* params) = 0;

  virtual bool CreateThreadPool(int index, int workers) = 0;
  virtual bool DeleteThreadPool(int index) = 0;

  // Any thread.
  virtual void Post(int msgId, const std::string& params, bool forcePool, int poolIndex) = 0;
  virtual void Post(int msgId, const char* params, bool forcePool, int poolIndex) = 0;
  virtual void Dispatch(int msgId, int postFilter, const char* params, bool forcePool, int poolIndex) = 0;

  virtual int Register(int msgId, hubrix::Handler handler, void* context, const char* name,
                       int poolIndex) = 0;
  // Kept for the slot order; does nothing.
  virtual void Reserved(int, int) {}
  virtual void Unregister(int msgId, hubrix::Handler handler, void* context) = 0;
  virtual int RegisterFiltered(int msgId, int filter, hubrix::Handler handler, void* context,
                               const char* name, int poolIndex) = 0;
  virtual int RegisterEx(int msgId, int filter, int envelopeType, int dataOperType, hubrix::Handler handler,
                         void* context, const char* name, int poolIndex) = 0;

  // Any thread. Post of a list as ParamXml built it: the handlers receive
  // exactly what Post(msgId, list.ToString(), ...) gives them, and the core
  // need not write the text nor read it back. The list may be changed or
  // freed as soon as the call returns.
  virtual void PostList(int msgId, const ParamXml& list, bool forcePool, int poolIndex) {
    Post(msgId, ParamXmlText(list), forcePool, poolIndex);
  }
};
