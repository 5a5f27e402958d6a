/*
 * Keeps the texts of forms, objects, enums and combo boxes in an ini-style language file and
 * applies them at run time. Reading looks up section and key in an in-memory image and sets what
 * it finds on the live object; recording goes from the object back into the image, and Save puts
 * the image on disk. Both directions use the same walk and so agree on the keys. LoadLanguage
 * comes first: it picks the file, sets the current language code, and leaves the translator either
 * read-only with a fallback merged in, or recording.
 */
#include "quarv/QuarvTranslator.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QMetaProperty>
#include <QSaveFile>
#include <QSet>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QToolButton>
#include <QTranslator>
#include <QTreeWidget>
#include <algorithm>
#include <memory>

#include "Logging.h"
#include "quarv/GuiServices.h"
#include "quarv/PublishedText.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/QuarvSystem.h"

namespace quarv {

Q_LOGGING_CATEGORY(lcLang, "quarv.lang")

namespace {

const QString kLanguage = QStringLiteral("Language");
const QString kCommon = QStringLiteral("Common");

// Components whose texts come from elsewhere or that hold no texts.
const char* const kSkippedClasses[] = {"TsSkinProvider", "TEmbeddedWB", "TWebBrowser", "TSpTBXSkinSwitcher",
                                       "TSpTBXSeparatorItem"};

// Properties that are never texts to translate (compared without regard to case).
const char* const kSkippedProps[] = {
    "Name", "HelpKeyword", "HelpFile", "Category", "Text", "InitialDir", "FileName", "ImeName", "SubLabel",
    "ActiveControl", "ActivePage", "SkinData", "SkinSection", "FocusControl", "PopupMenu",
    // Qt's string properties that hold no caption
    "styleSheet", "windowFilePath", "windowIconText", "inputMask", "html", "markdown", "plainText",
    "documentTitle", "currentText", "displayFormat", "iconText", "searchPaths", "source"};

// TextProps passes the mapped key here, not the Qt name. A label's "text" arrives as "Caption" and
// is kept, while a line edit's "text" arrives unchanged, matches "Text" and is dropped, so user
// input is not taken for a caption.
bool IsSkippedProp(const QString& name) {
  for (const char* skipped : kSkippedProps) {
    if (name.compare(QLatin1String(skipped), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// Section names leave out the namespace: "quarv::TMainForm" gives "TMainForm". Moving a class to
// another namespace therefore keeps its section, and two classes that differ in namespace alone
// share one.
QString ClassSection(const QObject* object) {
  const QString name = QString::fromLatin1(object->metaObject()->className());
  const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
  return colon < 0 ? name : name.mid(colon + 1);
}

// Forms and frames below a form translate themselves.
bool TranslatesItself(const QObject* object) {
  // QObject::inherits compares class names as moc wrote them, namespace included, so both
  // spellings are tested.
  if (object->inherits("TBaseFrame") || object->inherits("TBaseForm") ||
      object->inherits("quarv::TBaseFrame") || object->inherits("quarv::TBaseForm")) {
    return true;
  }
  // A control that is no frame but has a section of its own says so.
  if (object->metaObject()->indexOfClassInfo("TranslatesItself") >= 0) return true;
  // Popup menus are windows of their own but belong to their form.
  const auto* widget = qobject_cast<const QWidget*>(object);
  return widget && widget->isWindow() && !qobject_cast<const QMenu*>(widget);
}

// Qt's own parts carry Qt's texts. Two of them hold the form's components and
// are walked through: a tab widget's page stack and a scroll area's viewport.
bool IsQtPart(const QObject* object) { return object->objectName().startsWith(QLatin1String("qt_")); }

bool IsQtContainer(const QObject* object) {
  return object->objectName() == QLatin1String("qt_tabwidget_stackedwidget") ||
         object->objectName() == QLatin1String("qt_scrollarea_viewport");
}

bool IsSkippedSubtree(const QObject* object) {
  // The two Qt containers pass this test, so the form's components inside them are still reached.
  if (IsQtPart(object) && !IsQtContainer(object)) return true;
  for (const char* cls : kSkippedClasses) {
    if (object->inherits(cls)) return true;
  }
  return TranslatesItself(object);
}

// A component that is walked but whose own texts stay as they are.
bool KeepsOwnTexts(const QObject* object) {
  // The object name is the first part of the key, so a component without one has no key to be
  // stored under.
  if (object->objectName().isEmpty()) return true;
  if (const auto* action = qobject_cast<const QAction*>(object); action && action->isSeparator()) return true;
  // Such a button takes its text and tool tip from the action, and a named action below the form
  // has its own entry.
  if (const auto* button = qobject_cast<const QToolButton*>(object); button && button->defaultAction())
    return true;
  return false;
}

// The key name of a Qt property; empty when it is not a text to translate.
QString KeyName(const QObject* object, const QByteArray& property) {
  // The object name builds the keys; translating it would break the lookup.
  if (property == "objectName") return QString();
  if (property == "windowTitle") {
    const auto* widget = qobject_cast<const QWidget*>(object);
    // A child widget can carry a windowTitle that is not shown as a caption, so the property
    // counts for windows only.
    return widget && widget->isWindow() ? QStringLiteral("Caption") : QString();
  }
  if (property == "text" &&
      (qobject_cast<const QLabel*>(object) || qobject_cast<const QAbstractButton*>(object) ||
       qobject_cast<const QAction*>(object))) {
    return QStringLiteral("Caption");
  }
  if (property == "title" && (qobject_cast<const QGroupBox*>(object) || qobject_cast<const QMenu*>(object))) {
    return QStringLiteral("Caption");
  }
  if (property == "toolTip") return QStringLiteral("Hint");
  return QString::fromLatin1(property);
}

// A text property: one of Qt's, or a published text (a dynamic property).
struct TextProp {
  // Name used in the language file, such as "Caption" for a label's "text".
  QString key;
  // Name of the property on the object itself, which Write needs for published texts.
  QByteArray name;
  bool published = false;
  // Filled for Qt properties only; Read and Write do not touch it when published is set.
  QMetaProperty property;

  QString Read(const QObject* object) const {
    return published ? object->property(name.constData()).toString() : property.read(object).toString();
  }
  void Write(QObject* object, const QString& value) const {
    if (published) {
      object->setProperty(name.constData(), value);
    } else {
      property.write(object, value);
    }
  }
};

// Lists the texts WalkComponent reads or records, sorted by key without regard to case. The sort
// fixes the order in which Write calls reach a component: "Caption" is set before "Hint".
std::vector<TextProp> TextProps(const QObject* object) {
  std::vector<TextProp> props;
  const QMetaObject* meta = object->metaObject();
  for (int i = 0; i < meta->propertyCount(); ++i) {
    const QMetaProperty p = meta->property(i);
    // A read-only property is left out because a translation could not be written back to it.
    if (p.metaType().id() != QMetaType::QString || !p.isWritable()) continue;
    const QString key = KeyName(object, QByteArray(p.name()));
    if (key.isEmpty() || IsSkippedProp(key)) continue;
    props.push_back({key, QByteArray(p.name()), false, p});
  }
  // Published names serve as keys unchanged; neither KeyName nor the skip list is applied to them.
  for (const QString& name : TPublishedText::NamesOf(object))
    props.push_back({name, name.toLatin1(), true, {}});
  std::stable_sort(props.begin(), props.end(), [](const TextProp& a, const TextProp& b) {
    return a.key.compare(b.key, Qt::CaseInsensitive) < 0;
  });
  return props;
}

// An action's tool tip defaults to its caption; only one set apart is a text of its own.
bool IsDerivedText(const QObject* object, const char* property, const QString& value) {
  const auto* action = qobject_cast<const QAction*>(object);
  if (!action || qstrcmp(property, "toolTip") != 0) return false;
  QString caption = action->text();
  // QAction derives its default tool tip without the mnemonic mark: "&Open" with the tip "Open"
  // counts as derived and is not recorded. A recorded copy would be set on the next read as an
  // explicit tool tip, which no longer follows the caption.
  caption.remove(QLatin1Char('&'));
  return value == caption;
}

// Components reached through component-valued properties.
std::vector<std::pair<QString, QObject*>> ComponentProps(const QObject* object) {
  std::vector<std::pair<QString, QObject*>> result;
  const QMetaObject* meta = object->metaObject();
  for (int i = 0; i < meta->propertyCount(); ++i) {
    const QMetaProperty p = meta->property(i);
    // Here the skip list is matched against the raw property name, so links such as "focusControl"
    // or "popupMenu" are not followed.
    if (!(p.metaType().flags() & QMetaType::PointerToQObject) ||
        IsSkippedProp(QString::fromLatin1(p.name()))) {
      continue;
    }
    QObject* value = p.read(object).value<QObject*>();
    if (value) result.emplace_back(QString::fromLatin1(p.name()), value);
  }
  std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
    return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
  });
  return result;
}

// Every named component below a form, flattened as the form owns them all.
void CollectComponents(QObject* parent, std::vector<QObject*>& out) {
  for (QObject* child : parent->children()) {
    // Skipping a child cuts off the whole branch below it, not just the child.
    if (IsSkippedSubtree(child)) continue;
    // Qt's containers get this far but are only walked through. Unnamed components are added too;
    // the callers sort them out with KeepsOwnTexts, after looking at tab pages.
    if (!IsQtPart(child)) out.push_back(child);
    CollectComponents(child, out);
  }
}

// Column 0 of a view named "files" gets "files.Colums0.Caption". The spelling is part of the file
// format: with another one, entries already in language files would no longer be found.
QString ColumnKey(const QObject* component, int column) {
  return QStringLiteral("%1.Colums%2.Caption").arg(component->objectName()).arg(column);
}

QString ColumnCaption(QAbstractItemView* view, int column) {
  if (auto* tree = qobject_cast<QTreeWidget*>(view)) return tree->headerItem()->text(column);
  if (auto* table = qobject_cast<QTableWidget*>(view)) {
    const QTableWidgetItem* item = table->horizontalHeaderItem(column);
    // A table without a header item shows the column number. Returning an empty text keeps that
    // number out of the file, because WriteValue drops empty values.
    return item ? item->text() : QString();
  }
  return view->model() ? view->model()->headerData(column, Qt::Horizontal).toString() : QString();
}

void SetColumnCaption(QAbstractItemView* view, int column, const QString& caption) {
  if (auto* tree = qobject_cast<QTreeWidget*>(view)) {
    tree->headerItem()->setText(column, caption);
  } else if (auto* table = qobject_cast<QTableWidget*>(view)) {
    if (QTableWidgetItem* item = table->horizontalHeaderItem(column)) {
      item->setText(caption);
    } else {
      // The table takes ownership of the new item.
      table->setHorizontalHeaderItem(column, new QTableWidgetItem(caption));
    }
  } else if (view->model()) {
    view->model()->setHeaderData(column, Qt::Horizontal, caption);
  }
}

// Zero for views such as QListView, so the column loop in WalkComponent does nothing for them.
// QTreeWidget and QTableWidget are covered through their base classes.
int ColumnCount(QAbstractItemView* view) {
  // Only list-like views have captioned columns.
  if (!qobject_cast<QTreeView*>(view) && !qobject_cast<QTableView*>(view)) return 0;
  return view->model() ? view->model()->columnCount() : 0;
}

// Writes a byte order mark and then each UTF-16 unit low byte first, whatever the byte order of
// the machine: "A" (U+0041) becomes 41 00. Characters outside the basic plane go out as their two
// surrogates.
void WriteUtf16(QSaveFile& file, const QString& text) {
  QByteArray bytes("\xFF\xFE", 2);
  bytes.reserve(2 + text.size() * 2);
  for (QChar c : text) {
    bytes.append(static_cast<char>(c.unicode() & 0xFF));
    bytes.append(static_cast<char>(c.unicode() >> 8));
  }
  file.write(bytes);
}

// Holds the code of the language in force. FindLanguageFile assigns through the returned
// reference; until it has run, the code is empty.
QString& CurrentCode() {
  static QString code;
  return code;
}

bool HarvestTexts() {
  // A function set in the services object decides alone; the debugger check applies only without
  // one.
  const auto& harvest = GuiServices().HarvestTexts;
  return harvest ? harvest() : TQuarvSysfn::InDebugger();
}

// Qt's own translations for the language in force (buttons of message
// boxes, edit menus, common dialogs).
std::unique_ptr<QTranslator>& QtTranslator() {
  // The application stores just a pointer to an installed translator, so the object has to be kept
  // alive here.
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

}  // namespace

// ---- TQuarvTranslator ----

const TClassInfo& TQuarvTranslator::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TQuarvTranslator>(QStringLiteral("TQuarvTranslator"),
                                          &TQuarvPersistent::StaticClassInfo())
          .Prop(QStringLiteral("FileName"), &TQuarvTranslator::FileName, &TQuarvTranslator::SetFileName)
          .ReadOnly(QStringLiteral("LanguageName"), &TQuarvTranslator::LanguageName)
          .ReadOnly(QStringLiteral("LanguageShortName"), &TQuarvTranslator::LanguageShortName)
          .Prop(QStringLiteral("ReadOnly"), &TQuarvTranslator::ReadOnly, &TQuarvTranslator::SetReadOnly)
          .ReadOnly(QStringLiteral("RightToLeft"), &TQuarvTranslator::RightToLeft)
          .Build();
  return info;
}

// Starts with no file: the image is empty and the language reads as English, "ENG", left to right.
TQuarvTranslator::TQuarvTranslator() { SetFileName(QString()); }

TQuarvTranslator::~TQuarvTranslator() {
  if (!m_readOnly) Save();
}

// Makes a text fit one "key=value" line. Line breaks and "=" would split it, and spaces at the
// ends could be lost, so they become codes: " a=b " turns into "{#32}a{#61}b{#32}". Spaces inside
// the text stay as they are.
QString TQuarvTranslator::EscapeText(const QString& text) {
  QString middle = text;
  middle.replace(QLatin1Char('\r'), QStringLiteral("{#13}"));
  middle.replace(QLatin1Char('\n'), QStringLiteral("{#10}"));
  middle.replace(QLatin1Char('='), QStringLiteral("{#61}"));
  qsizetype leading = 0;
  while (leading < middle.size() && middle.at(leading) == QLatin1Char(' ')) ++leading;
  qsizetype trailing = 0;
  // The bound excludes the spaces already counted as leading. For a text of two spaces, leading is
  // 2 and trailing stays 0, which gives two codes and not four.
  while (trailing < middle.size() - leading && middle.at(middle.size() - 1 - trailing) == QLatin1Char(' ')) {
    ++trailing;
  }
  middle = middle.mid(leading, middle.size() - leading - trailing);
  return QStringLiteral("{#32}").repeated(leading) + middle + QStringLiteral("{#32}").repeated(trailing);
}

// The braced codes go first: replacing "#13" earlier would turn "{#13}" into a carriage return
// between stray braces. The forms without braces are accepted on reading, but EscapeText does not
// write them.
QString TQuarvTranslator::UnescapeText(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("{#13}"), QStringLiteral("\r"));
  t.replace(QStringLiteral("{#10}"), QStringLiteral("\n"));
  t.replace(QStringLiteral("{#61}"), QStringLiteral("="));
  t.replace(QStringLiteral("{#32}"), QStringLiteral(" "));
  t.replace(QStringLiteral("#13"), QStringLiteral("\r"));
  t.replace(QStringLiteral("#10"), QStringLiteral("\n"));
  t.replace(QStringLiteral("#61"), QStringLiteral("="));
  t.replace(QStringLiteral("#32"), QStringLiteral(" "));
  return t;
}

// Replaces the image without saving the previous one; LoadLanguage calls Save beforehand for that
// reason. The three language values are taken from the new image, with defaults where it has none.
void TQuarvTranslator::SetFileName(const QString& fileName) {
  m_fileName = fileName;
  if (fileName.isEmpty()) {
    m_image.Clear();
  } else {
    m_image.LoadFromFile(fileName);
  }
  m_languageName = m_image.ReadString(kLanguage, QStringLiteral("Name"), QStringLiteral("English"));
  m_languageShortName = m_image.ReadString(kLanguage, QStringLiteral("ShortName"), QStringLiteral("ENG"));
  m_rightToLeft = m_image.ReadBool(kLanguage, QStringLiteral("RightToLeft"), false);
  // A saved file always has them.
  m_image.WriteString(kLanguage, QStringLiteral("Name"), m_languageName);
  // These writes go straight to the image and so also happen while the translator is read-only.
  m_image.WriteString(kLanguage, QStringLiteral("ShortName"), m_languageShortName);
  m_image.WriteString(kLanguage, QStringLiteral("RightToLeft"),
                      m_rightToLeft ? QStringLiteral("1") : QStringLiteral("0"));
}

// Leaves value untouched when the entry is missing, which lets callers keep their current text.
// The key is escaped for the lookup, so "a=b" is searched as "a{#61}b".
bool TQuarvTranslator::ReadValue(const QString& section, const QString& key, QString& value) const {
  const QString escaped = EscapeText(key);
  if (!m_image.ValueExists(section, escaped)) return false;
  value = UnescapeText(m_image.ReadString(section, escaped, QString()));
  return true;
}

// A missing entry yields the key itself, so the caller always has something to show.
QString TQuarvTranslator::ReadText(const QString& key, const QString& section) const {
  QString value;
  return ReadValue(section, key, value) ? value : key;
}

void TQuarvTranslator::WriteValue(const QString& section, const QString& key, const QString& value) {
  // An empty value neither creates an entry nor overwrites an existing one. Recording a form or
  // object erases its section first, and that is how a text that has become empty disappears.
  if (m_readOnly || value.isEmpty()) return;
  m_image.WriteString(section, EscapeText(key), EscapeText(value));
}

// Fills gaps only: entries the current language already has win over those of the other file. Keys
// and values are copied in their escaped form, as both images hold them, so no conversion is
// needed.
void TQuarvTranslator::MergeFile(const QString& fileName) {
  TIniImage other;
  if (!other.LoadFromFile(fileName)) return;
  for (const QString& section : other.Sections()) {
    for (const QString& key : other.Keys(section)) {
      if (!m_image.ValueExists(section, key))
        m_image.WriteString(section, key, other.ReadString(section, key, QString()));
    }
  }
}

// Writes the whole image: the language section, the common section, then the others by name, with
// sorted lines. The fixed order keeps unchanged texts in the same place from one save to the next.
void TQuarvTranslator::Save() {
  if (m_readOnly || m_fileName.isEmpty()) return;
  // Guards against a nested call while the file is being written.
  QuarvAssert(m_saving == 0, QStringLiteral("TQuarvTranslator.Save is already running"));
  ++m_saving;
  QStringList sections = m_image.Sections();
  QStringList others;
  for (const QString& s : sections) {
    // These two are put in front below; leaving them in this list would write them twice.
    if (s.compare(kLanguage, Qt::CaseInsensitive) != 0 && s.compare(kCommon, Qt::CaseInsensitive) != 0)
      others.append(s);
  }
  std::sort(others.begin(), others.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  QStringList order{kLanguage, kCommon};
  order += others;
  QString text;
  for (const QString& section : order) {
    QStringList lines;
    for (const QString& key : m_image.Keys(section))
      lines.append(key + QLatin1Char('=') + m_image.ReadString(section, key, QString()));
    // Whole lines are compared, so "=" takes part in the order: "Item1=x" comes before "Item=y",
    // because "1" sorts before "=".
    std::sort(lines.begin(), lines.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    text += QStringLiteral("[%1]\r\n").arg(section);
    for (const QString& line : lines) text += line + QStringLiteral("\r\n");
    text += QStringLiteral("\r\n");
  }
  QDir().mkpath(QFileInfo(m_fileName).absolutePath());
  // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
  // leaves the previous language file in place.
  QSaveFile file(m_fileName);
  if (file.open(QIODevice::WriteOnly)) {
    WriteUtf16(file, text);
    if (!file.commit()) qCWarning(lcLang) << "cannot write language file" << m_fileName;
  } else {
    qCWarning(lcLang) << "cannot write language file" << m_fileName;
  }
  --m_saving;
}

void TQuarvTranslator::WalkTabPages(QTabWidget* tabs, const QString& section, bool record) {
  // A tab page's caption is its tab's text: "<page name>.Caption", whether
  // or not the tab widget itself has a name.
  for (int i = 0; i < tabs->count(); ++i) {
    const QWidget* page = tabs->widget(i);
    // A page that is a frame of its own is left out here, like the rest of its subtree.
    if (page->objectName().isEmpty() || IsSkippedSubtree(page)) continue;
    const QString key = page->objectName() + QStringLiteral(".Caption");
    if (record) {
      WriteValue(section, key, tabs->tabText(i));
    } else if (QString caption; ReadValue(section, key, caption)) {
      tabs->setTabText(i, caption);
    }
  }
}

// Handles one component in either direction: column captions, then text properties, then the
// components its properties point to. With record set, texts go into the image; otherwise stored
// texts go into the component. An empty prefix stands for the form itself.
void TQuarvTranslator::WalkComponent(QObject* component, const QString& prefix, const QString& section,
                                     bool record) {
  if (auto* view = qobject_cast<QAbstractItemView*>(component)) {
    for (int column = 0; column < ColumnCount(view); ++column) {
      const QString key = ColumnKey(component, column);
      if (record) {
        WriteValue(section, key, ColumnCaption(view, column));
      } else if (QString caption; ReadValue(section, key, caption)) {
        SetColumnCaption(view, column, caption);
      }
    }
  }
  for (const TextProp& p : TextProps(component)) {
    // The form's own title is stored as "Caption", that of a button "ok" as "ok.Caption".
    const QString key = prefix.isEmpty() ? p.key : prefix + QLatin1Char('.') + p.key;
    if (record) {
      const QString value = p.Read(component);
      if (!IsDerivedText(component, p.name.constData(), value)) WriteValue(section, key, value);
    } else if (QString value; ReadValue(section, key, value)) {
      p.Write(component, value);
    }
  }
  // Holds the components on the current path, since properties may point back: if A refers to B
  // and B to A, the walk would not end without it. An entry is removed when its component is done,
  // so another path can still reach it.
  static thread_local QSet<QObject*> visiting;
  if (visiting.contains(component)) return;
  visiting.insert(component);
  for (const auto& [name, target] : ComponentProps(component)) {
    if (!IsQtPart(target) && !IsSkippedSubtree(target) && !visiting.contains(target)) {
      // The property name extends the prefix: a hint reached through property "Panel" of "main" is
      // stored as "main.Panel.Hint".
      WalkComponent(target, prefix.isEmpty() ? name : prefix + QLatin1Char('.') + name, section, record);
    }
  }
  visiting.remove(component);
}

// Applies stored texts to the form and the components below it, all from the one section named
// after the form's class. Texts without an entry stay as they are.
void TQuarvTranslator::ReadForm(QObject* form) {
  QuarvAssert(form != nullptr, QStringLiteral("ReadForm: no form"));
  Q_ASSERT_X(OnGuiThread(), "ReadForm", "forms are translated on the GUI thread");
  const QString section = ClassSection(form);
  WalkComponent(form, QString(), section, false);
  std::vector<QObject*> components;
  CollectComponents(form, components);
  for (QObject* component : components) {
    // Stands outside the KeepsOwnTexts test because the keys come from the page names, so an
    // unnamed tab widget still has its tabs translated.
    if (auto* tabs = qobject_cast<QTabWidget*>(component)) WalkTabPages(tabs, section, false);
    if (!KeepsOwnTexts(component)) WalkComponent(component, component->objectName(), section, false);
  }
}

// Rebuilds the form's section from what the form shows now. The change is in memory until Save
// runs.
void TQuarvTranslator::RecordForm(QObject* form) {
  QuarvAssert(form != nullptr, QStringLiteral("RecordForm: no form"));
  Q_ASSERT_X(OnGuiThread(), "RecordForm", "forms are translated on the GUI thread");
  if (m_readOnly) return;
  const QFileInfo info(m_fileName);
  // A file that does not exist yet passes, so that a new one can be recorded.
  if (info.exists() && !info.isWritable()) return;
  const QString section = ClassSection(form);
  // Erasing first drops entries of components that have been removed or renamed.
  m_image.EraseSection(section);
  WalkComponent(form, QString(), section, true);
  std::vector<QObject*> components;
  CollectComponents(form, components);
  for (QObject* component : components) {
    if (auto* tabs = qobject_cast<QTabWidget*>(component)) WalkTabPages(tabs, section, true);
    if (!KeepsOwnTexts(component)) WalkComponent(component, component->objectName(), section, true);
  }
}

// Sets the stored texts on the object's writable string properties, in name order and not in order
// of declaration, so a setter must not count on another having run before it.
void TQuarvTranslator::ReadObject(TRttiObject* object) {
  QuarvAssert(object != nullptr, QStringLiteral("ReadObject: no object"));
  std::vector<const TPropInfo*> props;
  for (const TPropInfo& p : object->ClassInfo().Props()) {
    if (p.IsString() && p.IsWritable()) props.push_back(&p);
  }
  std::stable_sort(props.begin(), props.end(), [](const TPropInfo* a, const TPropInfo* b) {
    return a->Name.compare(b->Name, Qt::CaseInsensitive) < 0;
  });
  const QString section = object->ClassName();
  for (const TPropInfo* p : props) {
    if (QString value; ReadValue(section, p->Name, value)) p->SetStr(*object, value);
  }
}

void TQuarvTranslator::RecordObject(TRttiObject* object) {
  QuarvAssert(object != nullptr, QStringLiteral("RecordObject: no object"));
  if (m_readOnly) return;
  const QString section = object->ClassName();
  // The section is rebuilt from the current property values, so entries of properties that are
  // gone do not linger.
  m_image.EraseSection(section);
  for (const TPropInfo& p : object->ClassInfo().Props()) {
    if (p.IsString() && p.IsWritable()) WriteValue(section, p.Name, p.GetStr(*object));
  }
}

// The enum value's own name is the key, and also the result when no translation exists. Enums
// share the common section, so equal names in two enums share one translation.
QString TQuarvTranslator::ReadEnumName(const TEnumInfo& type, int value) const {
  return ReadText(type.Name(value), kCommon);
}

// Position i in the list belongs to value i, which ReadComboBox relies on to keep the selection.
void TQuarvTranslator::ReadEnumNames(QStringList& list, const TEnumInfo& type) {
  list.clear();
  for (int i = 0; i < type.Count(); ++i) list.append(ReadEnumName(type, i));
}

void TQuarvTranslator::RecordEnumNames(const QStringList& list, const TEnumInfo& type) {
  // Stops at the shorter of the two, so a list with fewer entries than the enum records just those
  // it has. The common section is not erased first, since other texts live there as well.
  for (int i = 0; i < type.Count() && i < list.size(); ++i) WriteValue(kCommon, type.Name(i), list.at(i));
}

void TQuarvTranslator::ReadComboBox(QComboBox* comboBox, const TEnumInfo& type) {
  QuarvAssert(comboBox != nullptr, QStringLiteral("ReadComboBox: no combo box"));
  QStringList names;
  ReadEnumNames(names, type);
  // Refilling changes the current index: clear sets it to -1 and adding items to an empty box
  // selects the first. The old index is put back while signals are blocked, so listeners see no
  // change of selection.
  const int index = comboBox->currentIndex();
  const bool blocked = comboBox->blockSignals(true);
  comboBox->clear();
  comboBox->addItems(names);
  comboBox->setCurrentIndex(index);
  // Restores the earlier state instead of unblocking, in case the caller had blocked the signals
  // itself.
  comboBox->blockSignals(blocked);
}

void TQuarvTranslator::RecordComboBox(QComboBox* comboBox, const TEnumInfo& type) {
  QStringList shown;
  for (int i = 0; i < comboBox->count(); ++i) shown.append(comboBox->itemText(i));
  RecordEnumNames(shown, type);
}

// Reading has to come before recording. RecordForm erases the section and refills it from the
// form, so without the read the stored texts would be replaced by those the form was built with.
void TQuarvTranslator::TranslateForm(QObject* form) {
  ReadForm(form);
  if (m_readOnly) return;
  // A std::exception while recording is logged and goes no further; the texts already applied to
  // the form stay.
  try {
    RecordForm(form);
  } catch (const std::exception& e) {
    qCWarning(lcLang) << "recording" << ClassSection(form) << "failed:" << e.what();
  }
  Save();
}

void TQuarvTranslator::TranslateObject(TRttiObject* object) {
  ReadObject(object);
  if (m_readOnly) return;
  RecordObject(object);
  Save();
}

void TQuarvTranslator::TranslateComboBox(QComboBox* comboBox, const TEnumInfo& type) {
  ReadComboBox(comboBox, type);
  if (m_readOnly) return;
  RecordComboBox(comboBox, type);
  Save();
}

void TQuarvTranslator::TranslateEnumNames(QStringList& list, const TEnumInfo& type) {
  ReadEnumNames(list, type);
  if (m_readOnly) return;
  RecordEnumNames(list, type);
  Save();
}

// On entry text holds the default. A stored value replaces it, and when recording is on the result
// is written back, so a key not yet in the file gets the default as its first entry.
void TQuarvTranslator::TranslateText(const QString& key, QString& text, const QString& section) {
  if (QString value; ReadValue(section, key, value)) text = value;
  if (m_readOnly) return;
  WriteValue(section, key, text);
  Save();
}

// ---- TQuarvLangPersistent ----

const TClassInfo& TQuarvLangPersistent::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TQuarvLangPersistent>(QStringLiteral("TQuarvLangPersistent"),
                                              &TQuarvPersistent::StaticClassInfo())
          .Build();
  return info;
}

void TQuarvLangPersistent::AfterConstruction() { Translator().TranslateObject(this); }

// ---- module functions ----

TQuarvTranslator& Translator() {
  // Created on first use and shared by the callers; its destructor saves when recording is on.
  static TQuarvTranslator translator;
  return translator;
}

QString CurrentLanguageCode() { return CurrentCode(); }

QString LanguageFilePath(const QString& code, const QString& fileName) {
  // Code "en_us" and file "Main" give "Languages/en_us/Main.lng" below the shipped folder.
  return paths::ShippedPath(QStringLiteral("Languages/%1/%2.lng").arg(code, fileName));
}

// Tries the wanted code, the user's locale, its mapped form, English and simplified Chinese, and
// takes the first whose file exists. It also sets the current code to the match, which
// LoadLanguage and GetLanguageDir build on.
QString FindLanguageFile(const QString& code, const QString& fileName, const QLocale& userLocale) {
  const QString language = QLocale::languageToCode(userLocale.language());
  const QString country = QLocale::territoryToCode(userLocale.territory());
  const QString localeCode = QStringLiteral("%1_%2").arg(language, country);
  QString mapped = localeCode;
  if (language.compare(QLatin1String("zh"), Qt::CaseInsensitive) == 0) {
    // Chinese regions without a folder of their own use a related one. For zh_HK and no wanted
    // code, the order is zh_HK, zh_tw, en_us, zh_cn.
    if (country.compare(QLatin1String("SG"), Qt::CaseInsensitive) == 0) mapped = QStringLiteral("zh_cn");
    if (country.compare(QLatin1String("HK"), Qt::CaseInsensitive) == 0 ||
        country.compare(QLatin1String("MO"), Qt::CaseInsensitive) == 0) {
      mapped = QStringLiteral("zh_tw");
    }
  }
  for (const QString& candidate :
       {code, localeCode, mapped, QStringLiteral("en_us"), QStringLiteral("zh_cn")}) {
    if (candidate.isEmpty()) continue;
    const QString path = LanguageFilePath(candidate, fileName);
    if (FileExists(path)) {
      CurrentCode() = candidate;
      return path;
    }
  }
  QStringList list;
  GetLanguageList(list, fileName);
  if (!list.isEmpty()) {
    // List entries read "folder=Name"; the part before "=" is the code. The list is sorted, so the
    // alphabetically first language is taken.
    CurrentCode() = list.first().section(QLatin1Char('='), 0, 0);
    return LanguageFilePath(CurrentCode(), fileName);
  }
  // Nothing was found, so the returned path may name no existing file.
  CurrentCode() = QStringLiteral("zh_cn");
  return LanguageFilePath(CurrentCode(), fileName);
}

// Unlike FindLanguageFile, this leaves the current code alone. The last path is returned without a
// check that it exists.
QString GetFallbackLanguageFile(const QString& fileName, const QString& defaultCode) {
  if (!defaultCode.isEmpty()) {
    const QString path = LanguageFilePath(defaultCode, fileName);
    if (FileExists(path)) return path;
  }
  const QString english = LanguageFilePath(QStringLiteral("en_us"), fileName);
  if (FileExists(english)) return english;
  return LanguageFilePath(QStringLiteral("zh_cn"), fileName);
}

QString GetLanguageDir() {
  return IncludeTrailingPathDelimiter(paths::ShippedPath(QStringLiteral("Languages/") + CurrentCode()));
}

// Lists the folders that contain the given language file, as "folder=Name" with the name read from
// the file. FindLanguageFile depends on this form and on the sorting.
void GetLanguageList(QStringList& list, const QString& fileName) {
  list.clear();
  const QString root = paths::ShippedPath(QStringLiteral("Languages"));
  QDir dir(root);
  QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  std::sort(folders.begin(), folders.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  for (const QString& folder : folders) {
    const QString file = paths::ResolveCaseInsensitive(IncludeTrailingPathDelimiter(root) + folder,
                                                       fileName + QStringLiteral(".lng"));
    if (!FileExists(file)) continue;
    TIniImage ini;
    ini.LoadFromFile(file);
    list.append(QStringLiteral("%1=%2").arg(
        folder, ini.ReadString(kLanguage, QStringLiteral("Name"), QStringLiteral("English"))));
  }
}

void LoadLanguage(const QString& code, const QString& fileName, const QString& defaultCode,
                  const QLocale& userLocale) {
  TQuarvTranslator& translator = Translator();
  // Recorded texts must be saved now, because SetFileName below replaces the image.
  if (!translator.ReadOnly()) translator.Save();
  const QString file = FindLanguageFile(code, fileName, userLocale);
  translator.SetReadOnly(true);
  translator.SetFileName(file);
  // Needs the code that FindLanguageFile has just set, which can differ from the one asked for.
  LoadQtTranslations(CurrentCode());
  const bool harvest =
      CurrentCode().compare(QLatin1String("zh_cn"), Qt::CaseInsensitive) == 0 && HarvestTexts();
  translator.SetReadOnly(!harvest);
  // No fallback while recording: merged entries would become part of the image, and Save would
  // write them into this language's file.
  if (harvest) return;
  const QString fallback = GetFallbackLanguageFile(fileName, defaultCode);
  // When the fallback is the loaded file itself, there is nothing to add.
  if (fallback.compare(file, Qt::CaseInsensitive) != 0) translator.MergeFile(fallback);
}

QLocale LanguageLocale(const QString& code) {
  // "zh_cn" names the language and the country; a plain "en" the language.
  const QString language = code.section(QLatin1Char('_'), 0, 0).toLower();
  // "zh_cn" becomes "zh_CN"; a plain "en" has no second part and stays "en".
  const QString country = code.section(QLatin1Char('_'), 1, 1).toUpper();
  return QLocale(country.isEmpty() ? language : language + QLatin1Char('_') + country);
}

bool LoadQtTranslations(const QString& code) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  // The old translator goes before the new one is loaded. If loading fails, Qt shows its built-in
  // texts and not those of the previous language.
  if (QtTranslator()) {
    app->removeTranslator(QtTranslator().get());
    QtTranslator().reset();
  }
  auto translator = std::make_unique<QTranslator>();
  // qtbase_zh_CN.qm, else qtbase_zh.qm; English has its own (plural forms).
  if (!translator->load(LanguageLocale(code), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    qCWarning(lcLang) << "no Qt translations for" << code;
    return false;
  }
  app->installTranslator(translator.get());
  // The move hands over ownership but not a new address, so the pointer installed above stays
  // valid.
  QtTranslator() = std::move(translator);
  return true;
}

}  // namespace quarv
