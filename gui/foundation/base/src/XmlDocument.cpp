/*
 * Reads and writes XML as a tree whose nodes keep names and values as UTF-8 bytes in their escaped
 * file form, while CDATA values are kept plain. The text getters and setters of TXmlKey decode and
 * encode; the raw ones skip that step. LoadFromBuffer scans the bytes once, tracking the open
 * element through parent links, and LoadFromStream and LoadFromFile both lead to it. Saving goes
 * through SaveToUtf8, which has WriteTree walk the nodes. AddChild, the reader and the writer all
 * enforce kMaxXmlDepth, so a change to the counting in one must be matched in the others.
 */
#include "quarv/XmlDocument.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <cctype>
#include <cstring>
#include <vector>

#include "Logging.h"
#include "quarv/QuarvConvert.h"
#include "quarv/RefMemoryStream.h"

namespace quarv {

Q_LOGGING_CATEGORY(lcXml, "quarv.xml")

namespace {

const char kMismatch[] = "XML 标签不匹配";
const char kHeader[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
const char kIndent[] = "    ";

// Searches by length rather than up to a terminating zero, so the buffer need not end in one.
// Returns null when nothing is found or the range is shorter than the pattern.
const char* Find(const char* from, const char* end, const char* what, size_t whatLength) {
  if (from >= end) return nullptr;
  const size_t n = static_cast<size_t>(end - from);
  if (n < whatLength) return nullptr;
  const void* hit = memmem(from, n, what, whatLength);
  return static_cast<const char*>(hit);
}

const char* FindByte(const char* from, const char* end, char c) {
  // Callers pass positions such as eq + 1, which may already be the end.
  if (from >= end) return nullptr;
  return static_cast<const char*>(std::memchr(from, c, static_cast<size_t>(end - from)));
}

// Strips control characters and blanks at both ends.
QByteArray Trimmed(const char* begin, const char* end) {
  while (begin < end && static_cast<unsigned char>(*begin) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(end[-1]) <= ' ') --end;
  return QByteArray(begin, end - begin);
}

void AppendCodePoint(QString& out, uint32_t code) {
  if (code > 0xFFFF) {
    // U+1F600, for instance, becomes the pair D83D DE00.
    out.append(QChar::highSurrogate(code));
    out.append(QChar::lowSurrogate(code));
  } else {
    out.append(QChar(static_cast<char16_t>(code)));
  }
}

// One reference between "&" and ";"; false when it cannot be read.
bool DecodeReference(const QByteArray& ref, QString& out) {
  // out must stay untouched whenever false is returned, because XmlDecodeText then appends the
  // original text to it.
  if (ref.isEmpty()) return false;
  if (ref.at(0) == '#') {
    const bool hex = ref.size() > 1 && (ref.at(1) == 'x' || ref.at(1) == 'X');
    // "#65" and "#x41" both give "A".
    const QByteArray digits = ref.mid(hex ? 2 : 1);
    if (digits.isEmpty()) return false;
    for (char c : digits) {
      // toULongLong alone would also accept surrounding blanks or a plus sign.
      if (!(hex ? std::isxdigit(static_cast<unsigned char>(c))
                : std::isdigit(static_cast<unsigned char>(c)))) {
        return false;
      }
    }
    bool ok = false;
    // ok also turns false when the digits overflow 64 bits.
    const qulonglong code = digits.toULongLong(&ok, hex ? 16 : 10);
    // A code point beyond plane 0 becomes a surrogate pair, not a cut-off
    // unit; a surrogate on its own is no character and could not be written
    // back.
    if (!ok || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    AppendCodePoint(out, static_cast<uint32_t>(code));
    return true;
  }
  // Lower-casing the name lets "&LT;" read like "&lt;".
  const QByteArray name = ref.toLower();
  if (name == "lt") {
    out.append(QLatin1Char('<'));
  } else if (name == "gt") {
    out.append(QLatin1Char('>'));
  } else if (name == "amp") {
    out.append(QLatin1Char('&'));
  } else if (name == "quot") {
    out.append(QLatin1Char('"'));
  } else if (name == "apos") {
    out.append(QLatin1Char('\''));
  } else {
    return false;
  }
  return true;
}

const char kTooDeep[] = "XML elements nested deeper than %1 levels";

[[noreturn]] void ThrowTooDeep() { throw EXmlException(QString::fromLatin1(kTooDeep).arg(kMaxXmlDepth)); }

// A stored value as it can stand in the file: CDATA text that would end its
// section early, and CDATA attributes (which the writer has no section
// for), go escaped instead and read back as the same plain text.
QByteArray ElementText(const TXmlNode& node) {
  const QByteArray& value = node.RawValue();
  // A value that is not CDATA is stored escaped already and goes out unchanged. An empty CDATA
  // value gets no section, which lets WriteTree use the short "/>" form.
  if (!node.IsCData() || value.isEmpty()) return value;
  if (value.contains("]]>")) return XmlEncodeText(QString::fromUtf8(value));
  return "<![CDATA[" + value + "]]>";
}

QByteArray AttributeText(const TXmlAttribute& attribute) {
  return attribute.IsCData() ? XmlEncodeText(QString::fromUtf8(attribute.RawValue())) : attribute.RawValue();
}

// Writes the tree with a stack of its own, so that no depth of a tree built
// by hand can overflow the machine stack.
void WriteTree(const TXmlNode& root, QByteArray& out, bool formatted) {
  // One piece of pending work: a whole element still to be started or, with endTag set, only its
  // closing tag.
  struct Step {
    const TXmlNode* node;
    int level;
    bool endTag;
  };
  const char* lineEnd = formatted ? "\r\n" : "";
  std::vector<Step> steps{{&root, 0, false}};
  while (!steps.empty()) {
    const Step step = steps.back();
    steps.pop_back();
    const TXmlNode& node = *step.node;
    const QByteArray indent = formatted ? QByteArray(kIndent).repeated(step.level) : QByteArray();
    if (step.endTag) {
      out += indent + "</" + node.RawName() + '>' + lineEnd;
      continue;
    }
    // level counts from 0 while Depth() counts from 1, so this allows the same nesting as
    // AddChild: with a limit of 3, levels 0 to 2 pass.
    if (step.level >= kMaxXmlDepth) ThrowTooDeep();
    // Only a new document's root and elements made by hand lack a name.
    if (node.RawName().isEmpty())
      throw EXmlException(QStringLiteral("XML element without a name cannot be written"));
    QByteArray head = node.RawName();
    for (const auto& attribute : node.Attributes()) {
      head += ' ';
      head += attribute->RawName();
      head += "=\"";
      head += AttributeText(*attribute);
      head += '"';
    }
    const QByteArray text = ElementText(node);
    if (node.Nodes().Count() > 0) {
      out += indent + '<' + head + '>' + text + lineEnd;
      // The stack returns the last entry first, so the end tag goes in before the children and the
      // children go in backwards. For a root with children b and c the stack is end tag, c, b, and
      // the output order is b, c, end tag.
      steps.push_back({&node, step.level, true});
      for (int i = node.Nodes().Count() - 1; i >= 0; --i)
        steps.push_back({node.Nodes().GetItem(i), step.level + 1, false});
    } else if (text.isEmpty()) {
      out += indent + '<' + head + "/>" + lineEnd;
    } else {
      out += indent + '<' + head + '>' + text + "</" + node.RawName() + '>' + lineEnd;
    }
  }
}

// The element of one start tag: its name and attributes. The tag's "<", ">"
// and a closing "/" are already stripped.
std::unique_ptr<TXmlNode> ParseStartTag(const char* begin, const char* end, TXmlNode* parent) {
  // Refuses "<>" and "< name>".
  if (begin == end || *begin == ' ') throw EXmlException();
  auto node = std::make_unique<TXmlNode>(parent);
  const char* space = FindByte(begin, end, ' ');
  if (!space) {
    node->SetRawName(Trimmed(begin, end));
    return node;
  }
  node->SetRawName(Trimmed(begin, space));
  const char* p = space + 1;
  // Each round takes one attribute. In id="7" n='x' the first round reads id and 7 and leaves p
  // behind the closing quote; the second trims the blank off " n".
  while (p < end) {
    const char* eq = FindByte(p, end, '=');
    // What is left without a "=", such as blanks before the end of the tag, is dropped.
    if (!eq) break;
    QByteArray name = Trimmed(p, eq);
    if (name.isEmpty()) throw EXmlException();
    // The value is quoted by whichever quote comes first after the "=".
    const char* dq = FindByte(eq + 1, end, '"');
    const char* sq = FindByte(eq + 1, end, '\'');
    // In n='a"b' the single quote comes first, so the double quote belongs to the value.
    const char* open = dq && (!sq || dq < sq) ? dq : sq;
    if (!open) throw EXmlException();
    const char* close = FindByte(open + 1, end, *open);
    if (!close) throw EXmlException();
    QByteArray value(open + 1, close - open - 1);
    // Values are written back in double quotes.
    if (*open == '\'') value.replace("\"", "&quot;");
    auto attribute = std::make_unique<TXmlAttribute>();
    attribute->SetRawName(name);
    attribute->SetRawValue(value);
    node->Attributes().Append(std::move(attribute));
    p = close + 1;
  }
  return node;
}

}  // namespace

EXmlException::EXmlException() : EQuarvError(QString::fromUtf8(kMismatch)) {}

EXmlException::EXmlException(const QString& message) : EQuarvError(message) {}

// Works in two passes: the first adds up the escaped length, the second builds the text. Going
// byte by byte is fine in UTF-8, because the bytes of a multi-byte character never equal one of
// the ASCII characters escaped here.
QByteArray XmlEncodeText(const QString& text) {
  if (text.isEmpty()) return QByteArray();
  const QByteArray utf8 = text.toUtf8();
  qsizetype length = 0;
  for (char c : utf8) {
    // These lengths must match the strings of the second switch. "a<b" counts 1 + 4 + 1 = 6, the
    // size of "a&lt;b".
    switch (c) {
      case '\t':
      case '\n':
      case '\r':
        length += 6;
        break;
      case '"':
      case '\'':
        length += 6;
        break;
      case '&':
        length += 5;
        break;
      case '<':
      case '>':
        length += 4;
        break;
      default:
        length += 1;
    }
  }
  // Each escape is longer than the byte it replaces, so equal lengths mean there is nothing to
  // escape.
  if (length == utf8.size()) return utf8;
  QByteArray out;
  out.reserve(length);
  for (char c : utf8) {
    switch (c) {
      case '\t':
        // Written as references because XML parsers turn a literal tab or line break in an
        // attribute value into a space.
        out += "&#x09;";
        break;
      case '\n':
        out += "&#x0A;";
        break;
      case '\r':
        out += "&#x0D;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        // The reader ends a tag at the first ">", even inside quotes, so a bare one in an
        // attribute value would cut the tag short.
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

QString XmlDecodeText(const QByteArray& text) {
  qsizetype amp = text.indexOf('&');
  if (amp < 0) return QString::fromUtf8(text);
  QString out;
  // Enough for the whole result: decoding never gives more UTF-16 units than there were bytes.
  out.reserve(text.size());
  qsizetype pos = 0;
  // For "a&lt;b", amp is 1 and semi is 4: "a" is copied, "lt" is decoded, and pos moves on to 5,
  // where the "b" is left for the append after the loop.
  while (amp >= 0) {
    out += QString::fromUtf8(text.constData() + pos, amp - pos);
    const qsizetype semi = text.indexOf(';', amp + 1);
    // An "&" with no ";" anywhere after it is an error, unlike a complete reference that cannot be
    // read.
    if (semi < 0) throw EXmlException();
    const QByteArray ref = text.mid(amp + 1, semi - amp - 1);
    if (!DecodeReference(ref, out)) {
      qCWarning(lcXml) << "unreadable reference kept as text:" << ref.left(32);
      // The length takes in both the "&" and the ";", so "&foo;" stays "&foo;".
      out += QString::fromUtf8(text.constData() + amp, semi - amp + 1);
    }
    pos = semi + 1;
    amp = text.indexOf('&', pos);
  }
  out += QString::fromUtf8(text.constData() + pos, text.size() - pos);
  return out;
}

QString TXmlKey::GetName() const { return XmlDecodeText(m_name); }

void TXmlKey::SetName(const QString& name) { SetRawName(XmlEncodeText(name)); }

// Each kind of key brings its own IsWritableName rule. A refused name throws before m_name is
// touched, so the old name stays.
void TXmlKey::SetRawName(const QByteArray& name) {
  if (!IsWritableName(name)) {
    throw EXmlException(
        QStringLiteral("XML name that cannot be written: \"%1\"").arg(QString::fromUtf8(name.left(64))));
  }
  m_name = name;
}

// The reader trims blank and control bytes off a name, and takes "=" and ">"
// as the ends of an attribute's name.
bool TXmlAttribute::IsWritableName(const QByteArray& name) const {
  if (name.isEmpty()) return false;
  if (static_cast<unsigned char>(name.front()) <= ' ' || static_cast<unsigned char>(name.back()) <= ' ')
    return false;
  return !name.contains('=') && !name.contains('>');
}

// Besides the trimming, a space ends an element's name, ">" its tag, a
// trailing "/" closes it at once, and "<!", "</" and "<?" start other things.
bool TXmlNode::IsWritableName(const QByteArray& name) const {
  if (name.isEmpty()) return false;
  const char first = name.front();
  const char last = name.back();
  if (static_cast<unsigned char>(first) <= ' ' || static_cast<unsigned char>(last) <= ' ') return false;
  if (first == '!' || first == '/' || first == '?' || last == '/') return false;
  return !name.contains(' ') && !name.contains('>');
}

// Counts the node itself, so a root gives 1 and a grandchild of the root 3. The cost grows with
// the depth, as the parent links are walked each time.
int TXmlNode::Depth() const {
  int depth = 1;
  for (const TXmlNode* p = m_parent; p != nullptr; p = p->m_parent) ++depth;
  return depth;
}

QString TXmlKey::GetValue() const { return m_isCData ? QString::fromUtf8(m_value) : XmlDecodeText(m_value); }

// Stores the value in the form GetValue expects for the current CDATA flag: "a<b" is kept as it is
// under CDATA and as "a&lt;b" otherwise. The flag itself does not change.
void TXmlKey::SetValue(const QString& value) { m_value = m_isCData ? value.toUtf8() : XmlEncodeText(value); }

void TXmlKey::SetIntValue(int64_t value) {
  m_value = QByteArray::number(static_cast<qlonglong>(value));
  // Digits and a minus sign need no escaping, so the value is valid without a CDATA section.
  m_isCData = false;
}

void TXmlKey::SetFloatValue(double value) {
  m_value = FloatToText(value).toUtf8();
  m_isCData = false;
}

// Parses the stored bytes without decoding references. Text that is not a number gives 0, which a
// caller cannot tell from a stored 0.
int64_t TXmlKey::GetInt64Value() const {
  int64_t value = 0;
  return TryTextToInt64(QString::fromUtf8(m_value), value) ? value : 0;
}

TXmlNode* TXmlNode::AddChild(const QString& name) {
  if (Depth() >= kMaxXmlDepth) ThrowTooDeep();
  auto child = std::make_unique<TXmlNode>(this);
  // A name that cannot be written throws here, before the child is attached, so the tree stays as
  // it was.
  child->SetName(name);
  // The node list takes ownership; the caller gets a plain pointer that must not be deleted.
  return m_nodes.Append(std::move(child));
}

TXmlNode* TXmlNode::GetOrAddChild(const QString& name) {
  TXmlNode* child = FindChild(name);
  return child ? child : AddChild(name);
}

TXmlAttribute* TXmlNode::GetOrAddAttribute(const QString& name) {
  TXmlAttribute* attribute = FindAttribute(name);
  if (attribute) return attribute;
  // As in AddChild, the name is checked before the new attribute joins the list.
  auto created = std::make_unique<TXmlAttribute>();
  created->SetName(name);
  return m_attributes.Append(std::move(created));
}

// The root has no name yet, and WriteTree refuses to write it until it gets one.
TXmlDocument::TXmlDocument() : m_root(std::make_unique<TXmlNode>()) {}

TXmlDocument::TXmlDocument(const QString& rootName) : TXmlDocument() { m_root->SetName(rootName); }

void TXmlDocument::LoadFromBuffer(const char* data, qsizetype length) {
  // The old tree goes first, so null data, or input without any element, leaves the document with
  // no root. If parsing throws later, the part read so far stays in m_root.
  m_root.reset();
  if (!data) return;
  TXmlNode* current = nullptr;
  // The number of open elements: current's depth.
  int depth = 0;
  const char* p = data;
  const char* const end = data + length;
  while (p < end) {
    // Text outside any element, such as blanks or a byte order mark ahead of the root, is passed
    // over.
    if (*p != '<') {
      const char* lt = FindByte(p, end, '<');
      if (!lt) lt = end;
      // The last text segment of an element is its value, as it stands.
      if (current) {
        current->SetRawValue(QByteArray(p, lt - p));
        current->SetIsCData(false);
      }
      p = lt;
      continue;
    }
    // Must come before the "<!" branch below, which would take the section for a comment.
    if (end - p >= 9 && std::memcmp(p, "<![CDATA[", 9) == 0) {
      const char* close = Find(p + 9, end, "]]>", 3);
      if (!close) throw EXmlException();
      // An empty section is skipped and leaves an earlier value in place.
      if (current && close > p + 9) {
        current->SetRawValue(QByteArray(p + 9, close - p - 9));
        current->SetIsCData(true);
      }
      p = close + 3;
      continue;
    }
    const char* gt = FindByte(p, end, '>');
    if (!gt) throw EXmlException();
    // In range, because the ">" found above lies behind p.
    const char second = p[1];
    if (second == '!') {
      // Looks for the full "-->", so a ">" inside a comment does not end it.
      const char* close = Find(p + 2, end, "-->", 3);
      if (!close) throw EXmlException();
      p = close + 3;
      continue;
    }
    if (second == '/') {
      // The name in the end tag is not compared.
      if (!current) throw EXmlException();
      // current and depth must move together, since the nesting check relies on depth alone.
      current = current->Parent();
      --depth;
      p = gt + 1;
      continue;
    }
    if (second == '?') {
      // The declaration's encoding is ignored: input is always UTF-8.
      p = gt + 1;
      continue;
    }
    // For "<a/>" only "a" is handed to ParseStartTag.
    const bool selfClosing = gt > p + 1 && gt[-1] == '/';
    if (depth >= kMaxXmlDepth) ThrowTooDeep();
    std::unique_ptr<TXmlNode> node = ParseStartTag(p + 1, selfClosing ? gt - 1 : gt, current);
    // Taken before the move below empties node; the element itself stays at the same address.
    TXmlNode* created = node.get();
    if (current) {
      current->Nodes().Append(std::move(node));
    } else {
      // A second top-level element replaces the first.
      m_root = std::move(node);
    }
    // A self-closing element has no end tag to step back from, so it never becomes current.
    if (!selfClosing) {
      current = created;
      ++depth;
    }
    p = gt + 1;
  }
}

void TXmlDocument::LoadFromStream(QIODevice& stream) {
  // Memory that is already at hand is parsed in place, without a copy. This needs position 0,
  // since the whole block is used, and it leaves the stream's position where it was.
  if (auto* ref = dynamic_cast<TRefMemoryStream*>(&stream); ref && ref->pos() == 0) {
    LoadFromBuffer(ref->Memory(), static_cast<qsizetype>(ref->size()));
    return;
  }
  if (auto* buffer = qobject_cast<QBuffer*>(&stream); buffer && buffer->pos() == 0) {
    const QByteArray& data = buffer->data();
    LoadFromBuffer(data.constData(), data.size());
    return;
  }
  // Other streams are read from their current position to the end.
  const QByteArray rest = stream.readAll();
  LoadFromBuffer(rest.constData(), rest.size());
}

void TXmlDocument::LoadFromFile(const QString& fileName) {
  QFile file(fileName);
  // Failing here leaves the document's present tree untouched.
  if (!file.open(QIODevice::ReadOnly)) {
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
  }
  LoadFromStream(file);
}

QByteArray TXmlDocument::SaveToUtf8() const {
  QByteArray out;
  if (m_writeHeader) {
    out += kHeader;
    if (m_formatted) out += "\r\n";
  }
  // Without a root the result is just the header, or nothing if that is switched off.
  if (m_root) WriteTree(*m_root, out, m_formatted);
  return out;
}

void TXmlDocument::SaveToStream(QIODevice& stream) const {
  const QByteArray utf8 = SaveToUtf8();
  // A short write counts as a failure too.
  if (stream.write(utf8) != utf8.size()) {
    throw EFCreateError(QStringLiteral("Stream write error: %1").arg(stream.errorString()));
  }
}

void TXmlDocument::SaveToFile(const QString& fileName) const {
  // The text first: a document that cannot be written leaves no file behind.
  const QByteArray utf8 = SaveToUtf8();
  // QSaveFile writes to a temporary file and replaces the target only in commit, so an existing
  // file survives any failure before that.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(utf8) != utf8.size()) {
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
  }
  if (!file.commit()) {
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
  }
}

}  // namespace quarv
