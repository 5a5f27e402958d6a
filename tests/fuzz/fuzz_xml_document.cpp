// Fuzz target for the GUI's XML document (gui/foundation).
//
// Besides "no crash, no leak", it checks that what the writer puts out reads
// back equal. Whatever a text gave, a whole document or the part read before
// a fault, is saved unformatted and formatted and read again: the same
// elements, names, attributes, values and CDATA flags, except that a
// formatted file gives an element with children the line break before its
// end tag as its text. Every decoded name and value, set again, reads back
// the same (what object persistence does with each attribute).

#include <cstdint>
#include <utility>
#include <vector>

#include "FuzzCheck.h"
#include "quarv/XmlDocument.h"

namespace {

using palvo::fuzz::Check;
using palvo::fuzz::Fail;
using quarv::EXmlException;
using quarv::TXmlKey;
using quarv::TXmlNode;

void CompareKeys(const TXmlKey& a, const TXmlKey& b, bool compareValue) {
  Check(a.RawName() == b.RawName(), "a name changed on the way back");
  if (!compareValue) return;
  Check(a.RawValue() == b.RawValue(), "a value changed on the way back");
  Check(a.RawValue().isEmpty() || a.IsCData() == b.IsCData(), "a CDATA flag changed on the way back");
}

void CompareTrees(const TXmlNode* a, const TXmlNode* b, bool formatted) {
  Check((a == nullptr) == (b == nullptr), "the root changed on the way back");
  if (a == nullptr) return;
  // Pairs of elements still to compare, without recursion.
  std::vector<std::pair<const TXmlNode*, const TXmlNode*>> pending{{a, b}};
  while (!pending.empty()) {
    const auto [x, y] = pending.back();
    pending.pop_back();
    CompareKeys(*x, *y, !formatted || x->Nodes().Count() == 0);
    Check(x->Attributes().Count() == y->Attributes().Count(), "the attributes changed on the way back");
    for (int i = 0; i < x->Attributes().Count(); ++i)
      CompareKeys(*x->Attributes().GetItem(i), *y->Attributes().GetItem(i), true);
    Check(x->Nodes().Count() == y->Nodes().Count(), "the children changed on the way back");
    for (int i = 0; i < x->Nodes().Count(); ++i)
      pending.emplace_back(x->Nodes().GetItem(i), y->Nodes().GetItem(i));
  }
}

// A decoded value, set again through the typed setter, decodes the same; so
// does a decoded name wherever the setter takes it (a name read may decode
// to one that could not be written as it decodes, such as one with a space).
template <class Key>
void CheckDecodedForms(const Key& key) {
  QString name;
  QString value;
  try {
    name = key.GetName();
    value = key.GetValue();
  } catch (const EXmlException&) {
    return;
  }
  Key copy;
  copy.SetIsCData(key.IsCData());
  copy.SetValue(value);
  Check(copy.GetValue() == value, "a decoded value does not survive being set again");
  try {
    copy.SetName(name);
  } catch (const EXmlException&) {
    return;
  }
  Check(copy.GetName() == name, "a decoded name does not survive being set again");
}

void CheckDecoding(const TXmlNode* root) {
  std::vector<const TXmlNode*> pending;
  if (root) pending.push_back(root);
  while (!pending.empty()) {
    const TXmlNode* node = pending.back();
    pending.pop_back();
    CheckDecodedForms(*node);
    for (const auto& attribute : node->Attributes()) CheckDecodedForms(*attribute);
    for (const auto& child : node->Nodes()) pending.push_back(child.get());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quarv::TXmlDocument doc;
  try {
    doc.LoadFromBuffer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  } catch (const EXmlException&) {
    // What was read before the fault must still be written and read back.
  }
  CheckDecoding(doc.Root());
  for (const bool formatted : {false, true}) {
    doc.SetFormatted(formatted);
    QByteArray text;
    try {
      text = doc.SaveToUtf8();
    } catch (const EXmlException&) {
      Fail("a document read cannot be written");
    }
    quarv::TXmlDocument again;
    try {
      again.LoadFromUtf8(text);
    } catch (const EXmlException&) {
      Fail("a written document does not read back");
    }
    CompareTrees(doc.Root(), again.Root(), formatted);
  }
  return 0;
}
