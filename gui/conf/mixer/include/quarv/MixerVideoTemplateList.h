#pragma once

// TMixerVideoTemplateList: the mixer templates the program offers, one per
// layout, and MixerVideoTemplates(), the program's one list. It is read once
// from the shipped "MixerTemplates.xml" (the object XML of this list: one
// element per template with its "CellList"); a file that is missing or does
// not parse gives the built-in templates. Cells that cannot be drawn (no
// area, or reaching outside their grid) are dropped with a log line. Layout
// 1, a single picture, is never offered.
//
// GUI thread only.

#include "quarv/MixerVideoTemplate.h"

namespace quarv {

class TMixerVideoTemplateList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  // The templates file, found among the shipped data.
  static constexpr const char* kFileName = "MixerTemplates.xml";
  // The single-picture layout, removed after loading.
  static constexpr int32_t kSingleLayout = 1;

  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TMixerVideoTemplate* GetItem(int index) const;

  int IndexOfLayout(int32_t layout) const;
  TMixerVideoTemplate* FindByLayout(int32_t layout) const;
  // Appends the built-in templates.
  void AddDefaults();
  // Fills the list from a templates file's text and drops the cells that
  // cannot be drawn; a text that does not parse leaves the list empty.
  // False when it did not parse.
  bool LoadTemplates(const QByteArray& utf8);
  // Fills the list as the program does (see above) from a file.
  void LoadProgramTemplates(const QString& fileName);
};

// The program's templates, read on first use.
TMixerVideoTemplateList& MixerVideoTemplates();

}  // namespace quarv
