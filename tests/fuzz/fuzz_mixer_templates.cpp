// Fuzz target for the mixer templates file (gui/conf/mixer): any bytes as a
// MixerTemplates.xml read through the template list's loader. Besides "no
// crash, no leak": every kept cell has an area and lies inside its grid,
// and what is kept writes and reads back the same.

#include <QByteArray>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdint>

#include "FuzzCheck.h"
#include "quarv/MixerVideoTemplateList.h"

namespace {

using palvo::fuzz::Check;

// The loader's log lines go to a data folder of their own.
void EnsureApp() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "fuzz_mixer_templates";
  static char* argv[] = {name, nullptr};
  new QCoreApplication(argc, argv);
  static QTemporaryDir data;
  qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnsureApp();
  using quarv::TMixerVideoTemplateList;
  TMixerVideoTemplateList list;
  if (!list.LoadTemplates(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)))) {
    Check(list.GetCount() == 0, "a text that does not parse leaves templates behind");
    return 0;
  }
  for (int i = 0; i < list.GetCount(); ++i) {
    const quarv::TMixerVideoTemplate* item = list.GetItem(i);
    for (int c = 0; c < item->CellList().GetCount(); ++c)
      Check(item->CellList().GetItem(c)->FitsGrid(item->RowCount, item->ColCount),
            "a kept cell leaves its grid");
  }
  const QByteArray saved = list.SaveToXmlUtf8(true);
  TMixerVideoTemplateList again;
  Check(again.LoadTemplates(saved), "the saved templates do not parse");
  Check(again.Equal(&list), "the saved templates read back different");
  Check(again.SaveToXmlUtf8(true) == saved, "the saved templates write back different");
  return 0;
}
