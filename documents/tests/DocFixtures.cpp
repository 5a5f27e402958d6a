/*
 * Builds small, predictable documents for tests: PDF and BMP as bytes put together by hand, DOCX
 * and PPTX as XML parts packed into a zip. The office formats first become a list of part names
 * and texts, which WriteZip turns into a file and ZipBytes into a string in memory. Parts refer to
 * each other by relationship ids, shape ids and part names spread over several strings, so a
 * change to one usually needs its counterpart changed too. Texts go into the XML as they are,
 * without escaping. Failures show as false from the writers and as an empty string from ZipBytes
 * when the archive cannot be built.
 */
#include "DocFixtures.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace palvo::docfixtures {
namespace {

// Lowest byte first whatever the machine's own order, as the BMP headers need: 54 becomes 36 00 00
// 00 in hex.
void Put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& s, std::uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}

// Opens the element and leaves it open. Callers append their Rel entries and then kRelsEnd,
// without which the part is not well-formed XML.
constexpr const char* kRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
constexpr const char* kRelsEnd = "</Relationships>";
constexpr const char* kOfficeDocRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
// Attributes for the root element of each presentation part that uses the a:, r: and p: prefixes;
// they are pasted into a start tag that is still open.
constexpr const char* kPmlNs =
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";

// The arguments are pasted in unescaped, so they must not hold quotes, ampersands or angle
// brackets. The target is relative to the folder of the part that owns the relationships, hence
// the "../" in those of slides and layouts.
std::string Rel(const std::string& id, const std::string& type, const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"/>";
}
std::string RelType(const std::string& name) {
  return "http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + name;
}

// The sources borrow the text of the parts instead of copying it (the last argument 0 also tells
// libzip not to free it). The parts therefore have to stay alive and unchanged until zip_close has
// read them.
bool WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& parts) {
  // Clears away a file from an earlier run; that there may be none is no error, so the result is
  // not looked at.
  std::remove(path.c_str());
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) return false;
  for (const auto& [name, text] : parts) {
    zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
    // libzip takes over a source only when zip_file_add succeeds. After a refusal it still belongs
    // to this function and is freed here, and the archive is then discarded without being written.
    if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(src);
      zip_discard(z);
      return false;
    }
  }
  // libzip writes the archive out at this point, so a full disk or an unwritable folder may show
  // only in this result.
  return zip_close(z) == 0;
}

// The box every slide has. Positions are in EMU, 914400 to the inch: 838200 + 10515600 leaves
// another 838200 on the right of a slide 12192000 wide. It ends at 1825625 + 1500000 = 3325625,
// above the boxes of LowerBox, which start at 4000000. The id must be unique within its slide,
// where 1 belongs to the shape tree itself.
std::string SpShape(int id, const std::string& name, const std::string& text) {
  return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
         "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>"
         "<p:spPr><a:xfrm><a:off x=\"838200\" y=\"1825625\"/><a:ext cx=\"10515600\" cy=\"1500000\"/></a:xfrm>"
         "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr "
         "val=\"4472C4\"/></a:solidFill>"
         "</p:spPr><p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang=\"en-US\"/><a:t>" +
         text + "</a:t></a:r></a:p></p:txBody></p:sp>";
}

// A box below the slide's title box, at row 1 or 2.
std::string LowerBox(int id, int row) {
  // Both rows share one y and differ in x: row 1 starts at 838200, row 2 at 6238200. With a width
  // of 5000000 that leaves a gap of 400000 between them. Row 1 is red and row 2 green, so a
  // rendered picture tells which of them has appeared.
  return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"Step " + std::to_string(row) +
         "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>"
         "<p:spPr><a:xfrm><a:off x=\"" +
         std::to_string(838200 + (row - 1) * 5400000) +
         "\" y=\"4000000\"/><a:ext cx=\"5000000\" cy=\"2000000\"/></a:xfrm>"
         "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val=\"" +
         (row == 1 ? "C00000" : "00A050") + "\"/></a:solidFill></p:spPr></p:sp>";
}

// The click effects that make shapes 3 and 4 appear, one per click.
std::string AppearTiming() {
  std::string clicks;
  // Time node ids must be unique within the slide. The wrapper below uses 1 and 2, so the clicks
  // count on from 3, four ids each: 3 to 6 for the first shape, 7 to 10 for the second.
  int id = 3;
  // These are the shape ids PptxParts gives to LowerBox. They have to match, or the effects point
  // at no shape.
  for (int shape : {3, 4}) {
    const auto n = [&id] { return std::to_string(id++); };
    // The outermost node has an indefinite delay, so it waits for the click; the nodes inside
    // start at once with delay 0. The entrance effect then sets the shape's visibility to visible,
    // and until then the show keeps the shape hidden.
    clicks += "<p:par><p:cTn id=\"" + n() +
              "\" fill=\"hold\"><p:stCondLst><p:cond delay=\"indefinite\"/></p:stCondLst><p:childTnLst>"
              "<p:par><p:cTn id=\"" +
              n() +
              "\" fill=\"hold\"><p:stCondLst><p:cond delay=\"0\"/></p:stCondLst><p:childTnLst>"
              "<p:par><p:cTn id=\"" +
              n() +
              "\" presetID=\"1\" presetClass=\"entr\" presetSubtype=\"0\" fill=\"hold\" "
              "nodeType=\"clickEffect\"><p:stCondLst><p:cond delay=\"0\"/></p:stCondLst><p:childTnLst>"
              "<p:set><p:cBhvr><p:cTn id=\"" +
              n() +
              "\" dur=\"1\" fill=\"hold\"><p:stCondLst><p:cond delay=\"0\"/></p:stCondLst></p:cTn>"
              "<p:tgtEl><p:spTgt spid=\"" +
              std::to_string(shape) +
              "\"/></p:tgtEl><p:attrNameLst><p:attrName>style.visibility</p:attrName></p:attrNameLst>"
              "</p:cBhvr><p:to><p:strVal val=\"visible\"/></p:to></p:set>"
              "</p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn></p:par>";
  }
  // The clicks sit inside the main sequence, which moves on with the show's next event and back
  // with its previous one.
  return "<p:timing><p:tnLst><p:par><p:cTn id=\"1\" dur=\"indefinite\" restart=\"never\" "
         "nodeType=\"tmRoot\"><p:childTnLst><p:seq concurrent=\"1\" nextAc=\"seek\"><p:cTn id=\"2\" "
         "dur=\"indefinite\" nodeType=\"mainSeq\"><p:childTnLst>" +
         clicks +
         "</p:childTnLst></p:cTn><p:prevCondLst><p:cond evt=\"onPrev\" delay=\"0\"><p:tgtEl><p:sldTgt/>"
         "</p:tgtEl></p:cond></p:prevCondLst><p:nextCondLst><p:cond evt=\"onNext\" delay=\"0\"><p:tgtEl>"
         "<p:sldTgt/></p:tgtEl></p:cond></p:nextCondLst></p:seq></p:childTnLst></p:cTn></p:par></p:tnLst>"
         "</p:timing>";
}

}  // namespace

// Objects are numbered by the order in which they are written: 1 the catalog, 2 the page tree,
// then a page and its content for each i, as 3 + 2i and 4 + 2i. References are computed from this
// scheme before their objects exist, so an object added in between shifts all later numbers.
std::string PdfText(int pages) {
  std::string out = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  const auto object = [&](const std::string& body) {
    // The offset is noted before the object is appended, so it points at the object's number, as
    // the cross-reference table needs. The new size of the list is also that number, counted from
    // 1.
    offsets.push_back(out.size());
    out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  object("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  // For three pages this gives "3 0 R 5 0 R 7 0 R ".
  for (int i = 0; i < pages; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
  // The MediaBox, A4 in points, stands on the page tree and is inherited by every page.
  object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
         " /MediaBox [0 0 595.276 841.89] >>");
  for (int i = 0; i < pages; ++i) {
    object("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(4 + 2 * i) + " 0 R >>");
    // A blue square of 200 points that moves 20 to the right with each page, from x = 50 to 70 to
    // 90, so that rendered pages can be told apart.
    const std::string content = "0 0 1 rg " + std::to_string(50 + 20 * i) + " 500 200 200 re f";
    // Length counts the content alone, not the line break before endstream.
    object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  const size_t xref = out.size();
  char line[32];
  // The table has one entry more than there are objects, because entry 0 is the head of the free
  // list.
  out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    // An entry must be exactly 20 bytes long, since readers find entries by multiplying: ten
    // digits, a space, five digits, a space, the n, a space and the newline. Without the space
    // before the newline it would be one short.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// Each page is one paragraph, and all but the last end in a hard page break; three pages have two
// breaks. A break after the last one would add an empty page. The section size is A4 in twentieths
// of a point, with margins of one inch.
bool WriteDocx(const std::string& path, int pages) {
  std::string body;
  for (int i = 1; i <= pages; ++i) {
    body += "<w:p><w:r><w:t>Page " + std::to_string(i) + "</w:t></w:r>";
    if (i < pages) body += "<w:r><w:br w:type=\"page\"/></w:r>";
    body += "</w:p>";
  }
  const std::vector<std::pair<std::string, std::string>> parts = {
      {"[Content_Types].xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" "
       "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
       "<Override PartName=\"/word/document.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
       "</Types>"},
      {"_rels/.rels", std::string(kRels) + Rel("rId1", kOfficeDocRel, "word/document.xml") + kRelsEnd},
      {"word/document.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
       "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
           body +
           "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
           "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\"/></w:sectPr>"
           "</w:body></w:document>"},
  };
  return WriteZip(path, parts);
}

// The loop over the slides fills four things side by side: the content types, the presentation's
// relationships, the slide id list and the slide parts. Content types and relationships stay open
// until after the loop and are closed there, so new entries belong before that. The slide numbers
// in the options count from 1, so a 0 picks no slide.
std::vector<std::pair<std::string, std::string>> PptxParts(const PptxOptions& o) {
  std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Default Extension=\"wav\" ContentType=\"audio/wav\"/>"
      "<Override PartName=\"/ppt/presentation.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml\"/>"
      "<Override PartName=\"/ppt/presProps.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.presProps+xml\"/>"
      "<Override PartName=\"/ppt/slideMasters/slideMaster1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml\"/>"
      "<Override PartName=\"/ppt/slideLayouts/slideLayout1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml\"/>"
      "<Override PartName=\"/ppt/theme/theme1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>";
  // rId1 to rId3 are taken here, and slide i gets rId10 + i, so the first slide is rId11. Up to
  // rId10 there is room for more fixed parts.
  std::string presRels =
      std::string(kRels) + Rel("rId1", RelType("slideMaster"), "slideMasters/slideMaster1.xml") +
      Rel("rId2", RelType("presProps"), "presProps.xml") + Rel("rId3", RelType("theme"), "theme/theme1.xml");
  std::string sldIds;
  std::vector<std::pair<std::string, std::string>> slides;
  for (int i = 1; i <= o.slides; ++i) {
    const std::string n = std::to_string(i);
    types +=
        "<Override PartName=\"/ppt/slides/slide" + n +
        ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slide+xml\"/>";
    presRels += Rel("rId" + std::to_string(10 + i), RelType("slide"), "slides/slide" + n + ".xml");
    // Slide ids must be 256 or more in this format, which is why slide 1 gets 255 + 1. The order
    // of this list is the order of the show.
    sldIds += "<p:sldId id=\"" + std::to_string(255 + i) + "\" r:id=\"rId" + std::to_string(10 + i) + "\"/>";
    std::string shapes = SpShape(2, "Box " + n, "Slide " + n);
    if (i == o.effectsSlide) shapes += LowerBox(3, 1) + LowerBox(4, 2);
    std::string slideRels =
        std::string(kRels) + Rel("rId1", RelType("slideLayout"), "../slideLayouts/slideLayout1.xml");
    // The audio element names rId2 in the slide's own relationships, where rId1 is already the
    // layout. Both the element and the relationship have to be added together.
    if (i == o.soundSlide) {
      shapes +=
          "<p:pic><p:nvPicPr><p:cNvPr id=\"3\" name=\"Sound\"/><p:cNvPicPr/><p:nvPr>"
          "<a:audioFile r:link=\"rId2\"/></p:nvPr></p:nvPicPr><p:blipFill/><p:spPr>"
          "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"304800\" cy=\"304800\"/></a:xfrm>"
          "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>";
      slideRels += Rel("rId2", RelType("audio"), "../media/sound1.wav");
    }
    slideRels += kRelsEnd;
    // The show attribute lands inside the start tag, which is closed only after it, hence its
    // leading space. The timing has to follow the colour map override, because the schema fixes
    // the order of a slide's children.
    slides.push_back(
        {"ppt/slides/slide" + n + ".xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<p:sld " + std::string(kPmlNs) +
             (i == o.hiddenSlide ? " show=\"0\"" : "") +
             "><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/>"
             "</p:nvGrpSpPr><p:grpSpPr/>" +
             shapes + "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr>" +
             (i == o.effectsSlide ? AppearTiming() : std::string()) + "</p:sld>"});
    slides.push_back({"ppt/slides/_rels/slide" + n + ".xml.rels", slideRels});
  }
  types += "</Types>";
  presRels += kRelsEnd;
  // Ties the colour roles used by slides to the theme's colours; each name on the right must be
  // one of the twelve listed in colours below.
  const std::string clrMap =
      "<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\" "
      "accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" hlink=\"hlink\" "
      "folHlink=\"folHlink\"/>";
  const std::string emptyTree =
      "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
      "<p:grpSpPr/></p:spTree></p:cSld>";
  std::string scheme;
  // A colour scheme needs all twelve entries, in this order. They share one value, since the
  // shapes here carry their own fill colours.
  const char* colours[] = {"dk1",     "lt1",     "dk2",     "lt2",     "accent1", "accent2",
                           "accent3", "accent4", "accent5", "accent6", "hlink",   "folHlink"};
  for (const char* c : colours)
    scheme += std::string("<a:") + c + "><a:srgbClr val=\"336699\"/></a:" + c + ">";
  // The fixed parts around the slides, the least a presentation needs: a master, one layout and a
  // theme, each reached by a relationship. Master and layout ids come from one range that starts
  // at 2147483648, and must differ from each other. The slide size is 16:9. The theme repeats its
  // fill, line, effect and background styles three times, because the format asks for at least
  // three of each.
  std::vector<std::pair<std::string, std::string>> parts = {
      {"[Content_Types].xml", types},
      {"_rels/.rels", std::string(kRels) + Rel("rId1", kOfficeDocRel, "ppt/presentation.xml") + kRelsEnd},
      {"ppt/presentation.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<p:presentation " +
           std::string(kPmlNs) +
           "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" "
           "r:id=\"rId1\"/></p:sldMasterIdLst><p:sldIdLst>" +
           sldIds +
           "</p:sldIdLst><p:sldSz cx=\"12192000\" cy=\"6858000\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/>"
           "</p:presentation>"},
      {"ppt/_rels/presentation.xml.rels", presRels},
      {"ppt/presProps.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<p:presentationPr " +
           std::string(kPmlNs) + ">" +
           (o.loop ? "<p:showPr loop=\"1\" showNarration=\"1\"><p:present/></p:showPr>" : "") +
           "</p:presentationPr>"},
      {"ppt/slideMasters/slideMaster1.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<p:sldMaster " + std::string(kPmlNs) +
           ">" + emptyTree + clrMap +
           "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" "
           "r:id=\"rId1\"/></p:sldLayoutIdLst></p:sldMaster>"},
      {"ppt/slideMasters/_rels/slideMaster1.xml.rels",
       std::string(kRels) + Rel("rId1", RelType("slideLayout"), "../slideLayouts/slideLayout1.xml") +
           Rel("rId2", RelType("theme"), "../theme/theme1.xml") + kRelsEnd},
      {"ppt/slideLayouts/slideLayout1.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<p:sldLayout " + std::string(kPmlNs) +
           " type=\"blank\">" + emptyTree + "<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>"},
      {"ppt/slideLayouts/_rels/slideLayout1.xml.rels",
       std::string(kRels) + Rel("rId1", RelType("slideMaster"), "../slideMasters/slideMaster1.xml") +
           kRelsEnd},
      {"ppt/theme/theme1.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
       "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
       "name=\"Plain\"><a:themeElements>"
       "<a:clrScheme name=\"Plain\">" +
           scheme +
           "</a:clrScheme><a:fontScheme name=\"Plain\"><a:majorFont><a:latin typeface=\"DejaVu Sans\"/>"
           "<a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:majorFont><a:minorFont><a:latin typeface=\"DejaVu "
           "Sans\"/>"
           "<a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:minorFont></a:fontScheme><a:fmtScheme "
           "name=\"Plain\">"
           "<a:fillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill><a:solidFill><a:schemeClr "
           "val=\"phClr\"/></a:solidFill><a:solidFill><a:schemeClr "
           "val=\"phClr\"/></a:solidFill></a:fillStyleLst>"
           "<a:lnStyleLst><a:ln w=\"9525\"><a:solidFill><a:schemeClr "
           "val=\"phClr\"/></a:solidFill></a:ln><a:ln "
           "w=\"9525\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln><a:ln "
           "w=\"9525\"><a:solidFill>"
           "<a:schemeClr val=\"phClr\"/></a:solidFill></a:ln></a:lnStyleLst><a:effectStyleLst><a:effectStyle>"
           "<a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></"
           "a:effectStyle><a:effectStyle><a:effectLst/>"
           "</a:effectStyle></a:effectStyleLst><a:bgFillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/>"
           "</a:solidFill><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill><a:solidFill><a:schemeClr "
           "val=\"phClr\"/></a:solidFill></a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>"},
  };
  parts.insert(parts.end(), slides.begin(), slides.end());
  // The length is given because the text holds zero bytes: without it the string would end after
  // the fifth byte.
  if (o.soundSlide) parts.push_back({"ppt/media/sound1.wav", std::string("RIFF\x24\0\0\0WAVE", 12)});
  return parts;
}

// The temporary list of parts lives until WriteZip returns, which is long enough for the buffers
// it lends to libzip.
bool WritePptx(const std::string& path, const PptxOptions& options) {
  return WriteZip(path, PptxParts(options));
}

std::string ZipBytes(const std::vector<std::pair<std::string, std::string>>& parts) {
  // Written into a buffer source that is kept past zip_close, then read back.
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_error_fini(&error);
  if (!src) return {};
  // The archive takes over src and lets go of it in zip_close. This extra reference keeps the
  // source, and the bytes written into it, alive for reading afterwards.
  zip_source_keep(src);
  zip_error_init(&error);
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &error);
  zip_error_fini(&error);
  std::string bytes;
  if (z) {
    bool ok = true;
    for (const auto& [name, text] : parts) {
      zip_source_t* part = zip_source_buffer(z, text.data(), text.size(), 0);
      if (!part || zip_file_add(z, name.c_str(), part, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(part);
        ok = false;
        break;
      }
    }
    // The order matters: src holds the finished archive only after zip_close, and must be opened
    // before it can be read. If a step fails, the later ones are skipped and bytes stays empty.
    if (ok && zip_close(z) == 0 && zip_source_open(src) == 0) {
      char buf[4096];
      zip_int64_t n;
      while ((n = zip_source_read(src, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<std::size_t>(n));
      zip_source_close(src);
    } else if (!ok) {
      zip_discard(z);
    }
  }
  zip_source_free(src);
  return bytes;
}

// Makes an uncompressed BMP with a gradient. Pixels are written in whole bytes, so bpp is meant to
// be a multiple of 8.
std::string BmpBytes(int width, int height, int bpp) {
  // Rows are padded to a multiple of four bytes. A width of 5 at 24 bits is 120 bits, (120 + 31) /
  // 32 = 4 words, so 16 bytes of which 15 are used.
  const int row = ((width * bpp + 31) / 32) * 4;
  const int palette = bpp == 8 ? 256 * 4 : 0;
  // File header, info header and palette come before the pixels: 54 bytes without a palette, 1078
  // with one.
  const std::uint32_t offset = 14 + 40 + palette;
  std::string s = "BM";
  Put32(s, offset + row * height);
  Put32(s, 0);
  Put32(s, offset);
  Put32(s, 40);
  Put32(s, static_cast<std::uint32_t>(width));
  // A positive height means that rows are stored from the bottom up, so y = 0 in the loop below is
  // the lowest line of the picture.
  Put32(s, static_cast<std::uint32_t>(height));
  Put16(s, 1);
  Put16(s, static_cast<std::uint16_t>(bpp));
  Put32(s, 0);
  Put32(s, static_cast<std::uint32_t>(row * height));
  // Resolution in pixels per metre, across and down; 2835 is about 72 per inch.
  Put32(s, 2835);
  Put32(s, 2835);
  Put32(s, bpp == 8 ? 256 : 0);
  Put32(s, 0);
  // A grey palette: entry i has i for blue, green and red, and its fourth byte is reserved.
  for (int i = 0; i < (bpp == 8 ? 256 : 0); ++i) {
    for (int k = 0; k < 3; ++k) s.push_back(static_cast<char>(i));
    s.push_back(0);
  }
  for (int y = 0; y < height; ++y) {
    std::string line(row, '\0');
    for (int x = 0; x < width; ++x) {
      // Runs from 0 at the left to 255 at the right; a width of 5 gives 0, 63, 127, 191, 255. The
      // max keeps a width of 1 from dividing by zero.
      const int v = (x * 255) / std::max(1, width - 1);
      // Each byte of a pixel is shifted by 60 and each row by 1, wrapping at 256, so mixed-up
      // channels or flipped rows change the picture. The last pixel of that first row at 24 bits
      // is 255, 59, 119.
      for (int b = 0; b < bpp / 8; ++b) line[x * (bpp / 8) + b] = static_cast<char>((v + b * 60 + y) & 0xFF);
    }
    s += line;
  }
  return s;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Flushing before the check brings out write errors that would otherwise surface only in the
  // destructor, where they are lost. A file that could not be opened gives false as well.
  return static_cast<bool>(out.flush());
}

}  // namespace palvo::docfixtures
