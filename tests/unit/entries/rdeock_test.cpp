// Equation-oriented input check: messages, statuses and scopes on a small block kept in the
// data store, as the framework's export finds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/pdfblk/pdfblk.h"
#include "core/intv_words.h"
#include "core/text.h"
#include "src/entries/rdeock.h"
#include "src/records/records.h"
#include "src/records/words.h"

using kdx::Int;
using kdx::Real;
namespace intv = kdx::intv;
namespace dms = kdx::dms;
namespace pb = kdx::pdfblk;

namespace {

// Builds one column block straight in the data store and runs the input check on it in either
// scope. The constructor resets the store, so a test works on one block at a time and allocates
// anything else, such as stream records, after building it. The members keep offsets into plex,
// not addresses. spec, vary and feed append an entry and raise the matching count, while describe
// swaps the block description.
class EoBlock {
 public:
  // Shared by the integer and the real vector; it has to stay above the last list position, 2480,
  // plus that list's entries.
  static constexpr Int kLen = 2600;
  // List positions.
  enum : Int { SPEC_ACT = 2300, VARY_TYPE = 2320, VARY_FEED = 2340, VARY_ACT = 2360, TRAY_P = 2380, PACK_P = 2400,
               DEC_STAGE = 2420, PSEUDO1 = 2440, PSEUDO2 = 2460, PSEUDO3 = 2480, X1 = 100, X2 = 1100 };

  EoBlock(Int nstg, Int ncomp) {
    dms::reset();
    pb::reset();
    dms::clear_messages();
    DMS_NCOMP.i(kdx::dmsw::NCOMP) = ncomp;
    Int len = 200, off = 0;
    DMS_ALLOCI(&len, &ptr, &off);
    L = off;
    len = kLen;
    DMS_ALLOCI(&len, &hi, &io);
    DMS_ALLOCR(&len, &hr, &ro);
    // The first word holds the record's own offset and the second the absolute offset of the real
    // vector, but word 14 holds the integer vector's offset relative to L. Mixing the two kinds
    // would send the check to other storage.
    dms::plex(L).i = L;
    dms::plex(L + 1).i = ro;
    dms::plex(L + 13).i = io - L;
    for (Int w = 1; w <= kLen; ++w) {
      // Everything starts as missing, so an option or list that a test does not set reads as not
      // given.
      I(w) = DMS_GLOBAL.i(kdx::dmsw::IMISS);
      R(w) = DMS_RGLOB.r(kdx::dmsw::RMISS);
    }
    // Counts are the exception to the missing fill: spec and vary increment theirs, which gives 1
    // for the first entry only from a start at 0.
    for (int w : {64, 78, 493, 613, 1011, 1115, 1176, 1277, 2205, 2236}) I(w) = 0;
    I(intv::NSTG) = nstg;
    I(intv::IALG) = 1;
    // These words hold 1-based positions of lists, not their data. The flag, type and stage lists
    // are then filled through I, the pseudo-stream and X1/X2 lists through R.
    I(2192) = SPEC_ACT;
    I(2207) = VARY_TYPE;
    I(2212) = VARY_FEED;
    I(2217) = VARY_ACT;
    I(599) = TRAY_P;
    I(483) = PACK_P;
    I(50) = DEC_STAGE;
    I(1005) = PSEUDO1;
    I(1006) = PSEUDO2;
    I(1007) = PSEUDO3;
    I(124) = X1;
    I(125) = X2;
    // h is reused because only the offsets of these three arrays are needed later. The inlet array
    // has ten words, so a block can take at most ten feeds.
    len = 30;
    Int h = 0;
    DMS_ALLOCI(&len, &h, &ctl);
    len = 10;
    DMS_ALLOCI(&len, &h, &in);
    DMS_ALLOCI(&len, &h, &out);
    pb::Block b;
    b.blkctl = ctl;
    b.inlets = in;
    b.outlets = out;
    b.name = "B1";
    pb::set_block(ptr, b);
  }

  Int& I(Int w) { return dms::plex(io + w - 1).i; }
  Real& R(Int w) { return dms::plex(ro + w - 1).r; }
  Int& ctlw(Int k) { return dms::plex(ctl + k - 1).i; }

  // Replaces the whole description, so the name becomes the one in extra and no longer B1. The
  // three array positions are put back because a test's own Block does not carry them.
  void describe(const pb::Block& extra) {
    pb::Block b = extra;
    b.blkctl = ctl;
    b.inlets = in;
    b.outlets = out;
    pb::set_block(ptr, b);
  }

  // Packs the ID into words 11 and 12 of a new record, so "FEED1" becomes "FEED" and "1". The
  // handle goes into the next inlet entry, whose number k is the feed number that vary refers to,
  // and the stream description is registered under the same handle.
  Int feed(const std::string& id, const pb::Stream& s) {
    Int len = 12, h = 0, off = 0;
    DMS_ALLOCR(&len, &h, &off);
    dms::plex(off + 10) = kdx::pack4(id.substr(0, 4));
    dms::plex(off + 11) = kdx::pack4(id.size() > 4 ? id.substr(4) : "");
    Int k = ++nin;
    dms::plex(in + k - 1).i = h;
    dms::plex(L + 16).i = nin;
    pb::set_stream(h, s);
    return h;
  }
  // The lists lie 20 words apart, so a 21st entry would run into the next one.
  void spec(Int active) {
    Int k = ++I(2205);
    I(SPEC_ACT + k - 1) = active;
  }
  // feedno is a 1-based inlet number, used here with type 17; the default 0 names no feed.
  void vary(Int type, Int active, Int feedno = 0) {
    Int k = ++I(2236);
    I(VARY_TYPE + k - 1) = type;
    I(VARY_ACT + k - 1) = active;
    I(VARY_FEED + k - 1) = feedno;
  }

  // Status starts at 99, which no test expects, so a check that fails to write it cannot pass for
  // a 0.
  Int check_full() {
    dms::clear_messages();
    Int status = 99;
    KDXRUTL_CHK_INP(&ptr, &status);
    return status;
  }
  // Hands over the vectors' addresses directly instead of the block's handle. The control words
  // are not cleared between runs, so ctlw(26) can still hold an earlier run's result.
  Int check_runtime() {
    dms::clear_messages();
    Int status = 99;
    kdx::RDEOCK(&ptr, &ctlw(1), &I(1), &R(1), nullptr, &dms::plex(in).i, &dms::plex(out).i, status, 0);
    return status;
  }

  static std::vector<Int> numbers() {
    std::vector<Int> n;
    for (const auto& m : dms::messages()) n.push_back(m.number);
    return n;
  }
  // Returns the first match, so repeated numbers have to be tested through numbers(). Read the
  // result before the next check clears the messages.
  static const dms::Message* find(Int number) {
    for (const auto& m : dms::messages())
      if (m.number == number) return &m;
    return nullptr;
  }

  Int ptr = 0, L = 0, hi = 0, hr = 0, io = 0, ro = 0, ctl = 0, in = 0, out = 0, nin = 0;
};

using V = std::vector<Int>;

TEST(EoInputCheck, EmptyBlockPassesAndSetsTheCalculationMode) {
  EoBlock b(5, 2);
  b.I(intv::ICMODE) = 2;
  b.ctlw(26) = 7;
  EXPECT_EQ(b.check_full(), 0);
  EXPECT_TRUE(EoBlock::numbers().empty());
  EXPECT_EQ(VT_VTMODE.i(kdx::words::VTCALC), 2);
  EXPECT_EQ(b.ctlw(26), 7);  // a pass leaves the result word alone
}

TEST(EoInputCheck, UnequalActiveCountsInFullScope) {
  EoBlock b(5, 2);
  b.spec(1);
  b.vary(17, 0, 1);  // inactive: neither counted nor tested
  EXPECT_EQ(b.check_full(), -10);
  EXPECT_EQ(EoBlock::numbers(), V{1090});
  EXPECT_EQ(b.ctlw(26), -1);
  const auto* m = EoBlock::find(1090);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->lines.at(0), "      THE NUMBER OF MANIPULATED VARIABLES AND SPECIFICATIONS SHOULD BE EQUAL");
  EXPECT_EQ(m->level, 1);  // no perturbation setting
}

TEST(EoInputCheck, RunTimeScopeTestsOnlySideDrawSaltsAndPseudoStreams) {
  EoBlock b(5, 2);
  // Two active specifications against one active vary are unequal, and the vary is of the heat
  // stream kind; either condition fails in full scope alone.
  b.spec(1);
  b.spec(1);
  b.vary(4, 1);  // heat stream varied
  b.I(intv::ICMODE) = 1;
  EXPECT_EQ(b.check_runtime(), 0);
  EXPECT_TRUE(EoBlock::numbers().empty());
  EXPECT_EQ(VT_VTMODE.i(kdx::words::VTCALC), 1);
  EXPECT_EQ(b.check_full(), -10);  // the same block in full: heat stream (-9), then the counts (-10)
  EXPECT_EQ(EoBlock::numbers(), (V{1090, 1090}));
}

// The check goes on after a failure: each failing test overwrites the status while the messages
// add up. The rows pin the order as heat stream, salts, pseudo-streams, so heat with salts gives
// 1090 then 1050 and ends at -6, not -9.
TEST(EoInputCheck, StatusIsTheLastFailingCheck) {
  struct Case {
    bool salts, pseudo, heat;
    Int status;
    V msgs;
  };
  for (const Case& c : {Case{true, false, false, -6, {1050}}, Case{false, true, false, -7, {1060}},
                        Case{true, true, false, -7, {1050, 1060}}, Case{false, false, true, -9, {1090}},
                        Case{true, false, true, -6, {1090, 1050}}}) {
    EoBlock b(5, 2);
    if (c.salts) b.I(1176) = 2;
    if (c.pseudo) {
      b.I(1011) = 2;
      b.R(EoBlock::PSEUDO3 + 1) = 0.5;  // second pseudo-stream, third list
    }
    if (c.heat) {
      b.vary(4, 1);
      // Balances the active vary; unequal counts would add a second 1090.
      b.spec(1);
    }
    EXPECT_EQ(b.check_full(), c.status) << c.salts << c.pseudo << c.heat;
    EXPECT_EQ(EoBlock::numbers(), c.msgs);
  }
}

TEST(EoInputCheck, SaltCountMissingMarkerIsNotASalt) {
  EoBlock b(5, 2);
  b.I(1176) = DMS_GLOBAL.i(kdx::dmsw::IMISS);
  EXPECT_EQ(b.check_runtime(), 0);
  b.I(1176) = 1;
  EXPECT_EQ(b.check_runtime(), -6);
  EXPECT_EQ(b.ctlw(26), -1);
}

// The note leaves the status at 0. Vary entries pile up on the one block, first an inactive type
// 63 and then an active one beside it, which silences the note. Run-time scope keeps the active
// vary without a specification from failing the count comparison.
TEST(EoInputCheck, SideDrawRatioNoteUnlessVariedByItsOwnKind) {
  EoBlock b(5, 2);
  b.I(1115) = 1;
  b.I(1277) = 3;
  EXPECT_EQ(b.check_runtime(), 0);
  ASSERT_EQ(EoBlock::numbers(), V{1020});
  EXPECT_EQ(EoBlock::find(1020)->level, 3);
  EXPECT_EQ(EoBlock::find(1020)->lines.at(0), "      \"SDRAW:FEED\" SPECIFICATION IS CONVERTED TO SIDEDRAW FLOW");
  b.vary(63, 0);
  b.check_runtime();
  EXPECT_EQ(EoBlock::numbers(), V{1020});  // inactive type 63 does not count
  b.vary(63, 1);
  b.check_runtime();
  EXPECT_TRUE(EoBlock::numbers().empty());
}

// The answer changes message levels, not the outcome: each row returns -7. Message 1060 gets level
// 4, 3 and 2 for answers 1, 2 and 3 and level 1 for 0, 4 and 7, while 1070 is dropped altogether
// for 4 and 7.
TEST(EoInputCheck, PerturbationAnswerSetsTheLevels) {
  // answer, level of 1060, tray message issued
  struct Case { Int answer, lev; bool tray; Int lev2; };
  for (const Case& c : {Case{0, 1, true, 3}, Case{1, 4, true, 4}, Case{2, 3, true, 3}, Case{3, 2, true, 3},
                        Case{4, 1, false, 0}, Case{7, 1, false, 0}}) {
    EoBlock b(5, 2);
    pb::Block d;
    d.perturb = c.answer;
    b.describe(d);
    b.I(1011) = 1;
    b.R(EoBlock::PSEUDO1) = 1.0;
    // Two tray sections, of which the second asks for the pressure update, so the search must go
    // past the first, whose flag is still missing.
    b.I(613) = 2;
    b.I(EoBlock::TRAY_P + 1) = 1;
    EXPECT_EQ(b.check_full(), -7);
    ASSERT_NE(EoBlock::find(1060), nullptr);
    EXPECT_EQ(EoBlock::find(1060)->level, c.lev) << c.answer;
    const auto* t = EoBlock::find(1070);
    EXPECT_EQ(t != nullptr, c.tray) << c.answer;
    if (t) {
      EXPECT_EQ(t->level, c.lev2);
    }
  }
}

TEST(EoInputCheck, SizingWithPressureUpdateTextFollowsTheMode) {
  for (Int mode : {0, 2}) {
    EoBlock b(5, 2);
    b.I(intv::ICMODE) = mode;
    b.I(493) = 1;
    b.I(EoBlock::PACK_P) = 1;
    b.I(613) = 1;
    b.I(EoBlock::TRAY_P) = 0;  // not asked
    EXPECT_EQ(b.check_full(), 0);
    EXPECT_EQ(EoBlock::numbers(), V{1080});
    EXPECT_EQ(EoBlock::find(1080)->lines.at(0),
              mode == 2 ? "      VANTREL IGNORES P-UPDATE FOR PACK SIZING."
                        : "      EO KOLDRAX BEHAVIOR FOR PACK SIZING WITH P-UPDATE WILL BE CHANGED.");
  }
}

TEST(EoInputCheck, DecanterWithoutPhaseSplit) {
  // summed absolute difference of the two liquids on the decanter row; message below 0.001
  struct Case { Real diff; bool msg; };
  // The limit is strict: 0.0009 gives the message, exactly 0.001 does not.
  for (const Case& c : {Case{0.0, true}, Case{0.0009, true}, Case{0.001, false}, Case{0.3, false}}) {
    EoBlock b(4, 2);
    b.I(64) = 1;
    b.I(EoBlock::DEC_STAGE) = 3;
    // rows 1..4 stages, row 5 the decanter; two components a row
    for (Int k = 1; k <= 10; ++k) b.R(EoBlock::X1 + k - 1) = b.R(EoBlock::X2 + k - 1) = 0.5;
    // With 4 stages of 2 components the decanter row starts at offset 4 * 2 = 8. Its second
    // component is 0.5 in both liquids and adds nothing, so the sum is exactly c.diff.
    b.R(EoBlock::X1 + 8) = c.diff;  // exact differences against a zero
    b.R(EoBlock::X2 + 8) = 0.0;
    // Offset 2 is the first component of stage 2; its difference of 0.4 would suppress the message
    // if the wrong row were summed.
    b.R(EoBlock::X1 + 2) = 0.9;  // a stage row differing does not matter
    EXPECT_EQ(b.check_full(), 0);
    EXPECT_EQ(EoBlock::find(1100) != nullptr, c.msg) << c.diff;
    if (c.msg) {
      EXPECT_EQ(EoBlock::find(1100)->level, 4);
      EXPECT_EQ(EoBlock::find(1100)->lines.at(0),
                "      STAGE   3 DECANTER DOES NOT PHASE SPLIT. THIS CAN CAUSE SINGULARITY");
    }
  }
}

TEST(EoInputCheck, FeedWithSeveralSubstreamsFailsEvenWhenSilent) {
  // At level 0 no message is kept, so the status alone has to carry the failure.
  for (Int global : {4, 0}) {
    EoBlock b(5, 2);
    pb::Stream s;
    s.substreams = 2;
    b.feed("FEED1", s);
    b.vary(17, 1, 1);
    // Keeps the active counts equal, so that -3 is not overwritten by -10.
    b.spec(1);
    DMS_GLOBAL.i(kdx::dmsw::GLEVEL) = global;
    EXPECT_EQ(b.check_full(), -3);
    if (global == 4) {
      ASSERT_EQ(EoBlock::numbers(), V{1030});
      EXPECT_EQ(EoBlock::find(1030)->lines.at(0),
                "      \"FEED-FLOW\" OF STREAM \"FEED1   \" CANNOT BE MANIPULATED IN EO BECAUSE");
    } else {
      EXPECT_TRUE(EoBlock::numbers().empty());
    }
  }
}

// Here 1030 is a note with status 0, though the same number goes with the failure -3 for several
// substreams. Pointer word 1 silences it for a stream without a source, unless true components are
// used. A connection is named by its hierarchical name, and any other source by SRC.
TEST(EoInputCheck, VariedFeedFlowNoteNamesTheCarryingVariable) {
  struct Case {
    Int source;
    bool connection, true_comp;
    Int pointer_word;  // 0: no pointer
    const char* label; // empty: no note
  };
  const Case cases[] = {
      {0, false, false, 0, "         MOLE_VAR = S1.BLK.MOLES"},
      {0, false, true, 0, "         MOLE_VAR = S1.BLK.TRUE_MOLES"},
      {0, false, false, 1, ""},                                       // carried by its own record
      {0, false, false, 2, "         MOLE_VAR = S1.BLK.MOLES"},
      {0, false, true, 1, "         MOLE_VAR = S1.BLK.TRUE_MOLES"},
      {77, true, false, 0, "         MOLE_VAR = FS.S1.BLK.MOLES"},
      {77, false, false, 1, "         MOLE_STR = SRC.S1.STR"},
  };
  for (const Case& c : cases) {
    EoBlock b(5, 2);
    pb::Stream s;
    s.source = c.source;
    s.source_is_connection = c.connection;
    s.source_name = "SRC";
    s.true_components = c.true_comp;
    s.name = "S1";
    s.hier_name = "FS.S1";
    if (c.pointer_word) {
      // Allocated after b, because building an EoBlock resets the store and would drop the handle.
      Int len = 1, off = 0;
      DMS_ALLOCI(&len, &s.pointer, &off);
      dms::plex(off).i = c.pointer_word;
    }
    b.feed("S1", s);
    b.vary(17, 1, 1);
    b.spec(1);
    EXPECT_EQ(b.check_full(), 0);  // a note, not a failure
    const auto* m = EoBlock::find(1030);
    if (std::string(c.label).empty()) {
      EXPECT_EQ(m, nullptr);
      continue;
    }
    ASSERT_NE(m, nullptr) << c.label;
    ASSERT_EQ(m->lines.size(), 4u);
    EXPECT_EQ(m->lines[0], "      FEED-FLOW of stream S1 is being VARYed in a KOLDRAX block.");
    EXPECT_EQ(m->lines[3], c.label);
  }
}

TEST(EoInputCheck, CreatedByTheFrameworkOrOutOfRangeFeedIsNotTested) {
  for (Int create : {4, 5}) {
    EoBlock b(5, 2);
    pb::Stream s;
    s.create = create;
    b.feed("S1", s);
    b.vary(17, 1, 1);
    b.spec(1);
    EXPECT_EQ(b.check_full(), 0);
    // A varied feed flow can draw the 1030 note with status 0, so the empty list, not the status,
    // shows that the feed was skipped.
    EXPECT_TRUE(EoBlock::numbers().empty());
  }
  EoBlock b(5, 2);
  b.feed("S1", pb::Stream{});
  b.vary(17, 1, 3);  // feed number beyond the inlet list
  b.spec(1);
  EXPECT_EQ(b.check_full(), 0);
  EXPECT_TRUE(EoBlock::numbers().empty());
}

TEST(EoInputCheck, NonZeroFlowComponentList) {
  struct Case { std::vector<Int> nzc; Int form; Int status; };
  // With two components, the 3 in {1, 3} is out of range and {2, 2} repeats an entry. An empty
  // list passes with form 0 but fails with form 2.
  for (const Case& c : {Case{{}, 0, 0}, Case{{1, 2}, 1, 0}, Case{{1, 3}, 1, -5}, Case{{2, 2}, 1, -5},
                        Case{{}, 2, -5}}) {
    EoBlock b(5, 2);
    pb::Block d;
    d.nzc = c.nzc;
    d.eoform = c.form;
    b.describe(d);
    EXPECT_EQ(b.check_full(), c.status);
    // The form is passed on even when the list fails.
    EXPECT_EQ(KDXR_RDREA8.i(kdx::rdrea8::EOFORM), c.form);
    EXPECT_EQ(EoBlock::find(1040) != nullptr, c.status == -5);
    EXPECT_EQ(pb::open_chemistry(), 0);  // the chemistry answer is handed back
  }
}

// A missing list position must not be followed, since the marker is no place in the vectors. The
// three vary entries then count as none active, which matches the zero specifications.
TEST(EoInputCheck, CountsWithoutTheirListsReadNothing) {
  EoBlock b(5, 2);
  b.I(2236) = 3;
  b.I(2217) = DMS_GLOBAL.i(kdx::dmsw::IMISS);
  b.I(1011) = 2;
  b.I(1005) = DMS_GLOBAL.i(kdx::dmsw::IMISS);
  EXPECT_EQ(b.check_full(), 0);
  EXPECT_TRUE(EoBlock::numbers().empty());
}

TEST(EoInputCheck, BlockWithoutInputVectorsFails) {
  dms::reset();
  pb::reset();
  // The store was just reset, so this number belongs to no block; status starts at 0 so that the
  // check itself has to make it negative.
  Int ptr = 12345, status = 0;
  KDXRUTL_CHK_INP(&ptr, &status);
  EXPECT_LT(status, 0);
}

TEST(EoInputCheck, StreamVariableFormulation) {
  EoBlock b(5, 2);
  Int form = 0, zero = 0;
  KDXRUTL_INQ_IFORM(&zero, &form);
  EXPECT_EQ(form, 1);
  b.I(1304) = 0;
  KDXRUTL_INQ_IFORM(&b.ptr, &form);
  EXPECT_EQ(form, 0);  // the block's own word
  b.I(1304) = 3;
  KDXRUTL_INQ_IFORM(&b.ptr, &form);
  EXPECT_EQ(form, 3);
  pb::Block d;
  d.stream_form = 1;
  // Word 1304 still holds 3, so an answer of 1 can come only from the option.
  d.stream_form_set = true;
  b.describe(d);
  KDXRUTL_INQ_IFORM(&b.ptr, &form);
  EXPECT_EQ(form, 1);  // the block's equation-oriented options come first
}

}  // namespace
