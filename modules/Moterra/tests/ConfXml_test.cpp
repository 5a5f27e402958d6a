// The conference XML in both forms, against golden texts.
#include "ConfXml.h"

#include <gtest/gtest.h>

namespace {

using moterra::ConfXml;
using moterra::ConfXmlForm;

TEST(ConfXml, BothFormsAsGoldenTexts) {
  MConfDescMessage full;
  // Above the 32-bit range, so a narrowed id would show in the text.
  full.set_ngroupid(9000000042LL);
  // The apostrophe matters as much as & and <: attribute values stand in single quotes, so a raw
  // one would end the value early.
  full.set_ssubject("Q&A <review> 'Sales'");
  full.mutable_ncreateuserbasemsg()->set_nuserid(5000000101LL);
  full.mutable_ncreateuserbasemsg()->set_snickname("Alice");
  // A negative id must come out signed, as chairuserid='-7'.
  full.mutable_mchairuserbasemsg()->set_nuserid(-7);
  full.mutable_mchairuserbasemsg()->set_snickname("Bob");
  full.set_nstarttime(1767600000);
  full.set_nendtime(1767603600);
  full.set_nlayout(6);
  full.set_bcanoper(true);
  // Set to false explicitly because the default is true: the bare conference shows inviteuser='1'.
  full.set_binviteuser(false);
  full.set_bvoiceactivation(true);
  full.set_bsyncdesktop(true);
  // Nothing but the conference: the schema's defaults, "0" for the people.
  MConfDescMessage bare;
  bare.set_ngroupid(800);

  struct Case {
    const char* what;
    // A reference, so full and bare must outlive the table.
    const MConfDescMessage& desc;
    ConfXmlForm form;
    const char* xml;
  };
  // Whole texts are compared, so attribute order counts: alphabetical in both forms. Unset people
  // differ by field: their ids appear as '0', but their nicknames are left out. The short form has
  // no chair attributes at all.
  const Case cases[] = {
      {"full", full, ConfXmlForm::kFull,
       "<conf canoper='1' chairnickname='Bob' chairuserid='-7' createuserid='5000000101' "
       "createusernickname='Alice' endtime='1767603600' id='9000000042' inviteuser='0' layout='6' "
       "starttime='1767600000' subject='Q&amp;A &lt;review&gt; &apos;Sales&apos;' syncdesktop='1' "
       "voiceactivation='1'/>"},
      {"short", full, ConfXmlForm::kShort,
       "<conf createuserid='5000000101' createusernickname='Alice' id='9000000042' starttime='1767600000' "
       "subject='Q&amp;A &lt;review&gt; &apos;Sales&apos;'/>"},
      {"full, bare", bare, ConfXmlForm::kFull,
       "<conf canoper='0' chairuserid='0' createuserid='0' endtime='0' id='800' inviteuser='1' layout='1' "
       "starttime='0' subject='' syncdesktop='0' voiceactivation='0'/>"},
      {"short, bare", bare, ConfXmlForm::kShort,
       "<conf createuserid='0' id='800' starttime='0' subject=''/>"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConfXml(c.desc, c.form), c.xml) << c.what;
}

}  // namespace
