/*
 * Keeps the list of mixer templates, each a layout number with a grid size and the cells placed on
 * that grid. LoadProgramTemplates reads a file through LoadTemplates, falls back to AddDefaults
 * when the list is still empty, and then takes out the entry for kSingleLayout.
 * MixerVideoTemplates fills one shared list this way on first use and hands out the same object
 * afterwards, so a reload or a Clear is seen by everyone who uses it.
 */
#include "quarv/MixerVideoTemplateList.h"

#include <QFile>

#include "quarv/PalvoLog.h"
#include "quarv/QuarvPaths.h"

namespace quarv {

namespace {

// Cells of a built-in template: position, left, top, width, height.
struct TCellRow {
  int32_t position, left, top, width, height;
};

void AddTemplate(TMixerVideoTemplateList& list, int32_t layout, int32_t rows, int32_t cols,
                 std::initializer_list<TCellRow> cells) {
  auto item = New<TMixerVideoTemplate>();
  item->MixerLayout = layout;
  item->RowCount = rows;
  item->ColCount = cols;
  for (const TCellRow& c : cells) item->AddCell(c.position, c.left, c.top, c.width, c.height);
  list.Add(std::move(item));
}

// A uniform grid numbered row by row.
void AddUniform(TMixerVideoTemplateList& list, int32_t layout, int32_t rows, int32_t cols) {
  auto item = New<TMixerVideoTemplate>();
  item->MixerLayout = layout;
  item->RowCount = rows;
  item->ColCount = cols;
  // Positions start at 1 while rows and columns start at 0: in a 4 x 4 grid, row 1 and col 1 give
  // 1 * 4 + 1 + 1 = 6.
  for (int32_t row = 0; row < rows; ++row)
    for (int32_t col = 0; col < cols; ++col) item->AddCell(row * cols + col + 1, col, row, 1, 1);
  list.Add(std::move(item));
}

}  // namespace

const TClassInfo& TMixerVideoTemplateList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TMixerVideoTemplateList>(QStringLiteral("TMixerVideoTemplateList"),
                                                 &TQuarvObjectList::StaticClassInfo())
          .Build();
  return info;
}

// The name is ignored: whatever it is, the new item is a TMixerVideoTemplate, which the
// static_cast in GetItem relies on.
std::unique_ptr<TQuarvBase> TMixerVideoTemplateList::CreateItem(const QString&) const {
  return New<TMixerVideoTemplate>();
}

TMixerVideoTemplate* TMixerVideoTemplateList::GetItem(int index) const {
  return static_cast<TMixerVideoTemplate*>(TQuarvObjectList::GetItem(index));
}

int TMixerVideoTemplateList::IndexOfLayout(int32_t layout) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->MixerLayout == layout) return i;
  return -1;
}

TMixerVideoTemplate* TMixerVideoTemplateList::FindByLayout(int32_t layout) const {
  const int index = IndexOfLayout(layout);
  return index >= 0 ? GetItem(index) : nullptr;
}

// Appends without clearing, so the caller starts from an empty list. Layout 1 is included here and
// removed later by LoadProgramTemplates.
void TMixerVideoTemplateList::AddDefaults() {
  AddTemplate(*this, 1, 1, 1, {{1, 0, 0, 1, 1}});
  AddTemplate(*this, 2, 1, 2, {{1, 0, 0, 1, 1}, {2, 1, 0, 1, 1}});
  AddUniform(*this, 4, 2, 2);
  // Position 1 covers 2 x 2 units and the other five one unit each: 4 + 5 = 9 fills the 3 x 3
  // grid.
  AddTemplate(
      *this, 6, 3, 3,
      {{1, 0, 0, 2, 2}, {2, 2, 0, 1, 1}, {3, 2, 1, 1, 1}, {4, 0, 2, 1, 1}, {5, 1, 2, 1, 1}, {6, 2, 2, 1, 1}});
  AddTemplate(*this, 8, 4, 4,
              {{1, 0, 0, 3, 3},
               {2, 3, 0, 1, 1},
               {3, 3, 1, 1, 1},
               {4, 3, 2, 1, 1},
               {5, 0, 3, 1, 1},
               {6, 1, 3, 1, 1},
               {7, 2, 3, 1, 1},
               {8, 3, 3, 1, 1}});
  AddUniform(*this, 9, 3, 3);
  AddTemplate(*this, 101, 4, 4,
              {{1, 0, 0, 2, 2},
               {2, 2, 0, 2, 2},
               {3, 0, 2, 1, 1},
               {4, 1, 2, 1, 1},
               {5, 2, 2, 1, 1},
               {6, 3, 2, 1, 1},
               {7, 0, 3, 1, 1},
               {8, 1, 3, 1, 1},
               {9, 2, 3, 1, 1},
               {10, 3, 3, 1, 1}});
  AddTemplate(*this, 11, 4, 4,
              {{1, 1, 0, 2, 3},
               {2, 0, 0, 1, 1},
               {3, 3, 0, 1, 1},
               {4, 0, 1, 1, 1},
               {5, 3, 1, 1, 1},
               {6, 0, 2, 1, 1},
               {7, 3, 2, 1, 1},
               {8, 0, 3, 1, 1},
               {9, 1, 3, 1, 1},
               {10, 2, 3, 1, 1},
               {11, 3, 3, 1, 1}});
  // The large cell is position 7, not 1: it takes the middle 2 x 2 units, and twelve single cells
  // run round it.
  AddTemplate(*this, 131, 4, 4,
              {{1, 0, 0, 1, 1},
               {2, 1, 0, 1, 1},
               {3, 2, 0, 1, 1},
               {4, 3, 0, 1, 1},
               {5, 0, 1, 1, 1},
               {6, 0, 2, 1, 1},
               {7, 1, 1, 2, 2},
               {8, 3, 1, 1, 1},
               {9, 3, 2, 1, 1},
               {10, 0, 3, 1, 1},
               {11, 1, 3, 1, 1},
               {12, 2, 3, 1, 1},
               {13, 3, 3, 1, 1}});
  AddUniform(*this, 16, 4, 4);
}

// Returns false only when reading throws; a text without templates gives true and an empty list,
// so callers that need templates check GetCount.
bool TMixerVideoTemplateList::LoadTemplates(const QByteArray& utf8) {
  Clear();
  try {
    LoadFromXmlUtf8(utf8);
  } catch (const std::exception& e) {
    PalvoLog().Log(this, QStringLiteral("LoadTemplates"), lmtError, QString::fromUtf8(e.what()));
    // Drops whatever was read before the exception, so a half-read file never stays in the list.
    Clear();
    return false;
  }
  for (int i = 0; i < GetCount(); ++i) {
    TMixerVideoTemplate* item = GetItem(i);
    // Only cells go; the template itself stays, even with no cell left.
    if (const int dropped = item->DropCellsOutsideGrid(); dropped > 0)
      PalvoLog().Log(this, QStringLiteral("LoadTemplates"), lmtWarning,
                     QStringLiteral("layout %1: %2 cell(s) outside the %3 x %4 grid dropped")
                         .arg(item->MixerLayout)
                         .arg(dropped)
                         .arg(item->RowCount)
                         .arg(item->ColCount));
  }
  return true;
}

void TMixerVideoTemplateList::LoadProgramTemplates(const QString& fileName) {
  // Needed here as well as in LoadTemplates, which does not run when the file cannot be opened.
  Clear();
  QFile file(fileName);
  if (file.open(QIODevice::ReadOnly)) LoadTemplates(file.readAll());
  // The count is taken before the single layout is removed. A file with nothing but layout 1
  // therefore counts as filled, gets no defaults and ends as an empty list.
  if (GetCount() == 0) AddDefaults();
  if (const int single = IndexOfLayout(kSingleLayout); single >= 0) Delete(single);
}

TMixerVideoTemplateList& MixerVideoTemplates() {
  // The object is never deleted, so references to it stay valid while other statics are destroyed
  // at exit.
  static TMixerVideoTemplateList* const list = [] {
    auto* created = new TMixerVideoTemplateList();
    created->LoadProgramTemplates(paths::ShippedPath(QLatin1String(TMixerVideoTemplateList::kFileName)));
    return created;
  }();
  return *list;
}

}  // namespace quarv
