// Report library: the report file's pages (page headers carrying the block ID and the page
// number, sections kept together on a page) and the conversion of report quantities from the
// internal SI units into the report's unit set, with their unit labels.
#pragma once
#include <string>
#include <string_view>

#include "core/record.h"

extern "C" {
#define KDX_RECORD(name, n) extern kdx::Record<n> name;
#include "engine/report/records.def"
#undef KDX_RECORD

// The block's section header: the block ID (two packed words) goes into every later page header
// and a two-line block banner is written. The engine word is not read.
void ZREP_UOSHDR(const kdx::Int* engine_word, const kdx::Word* blockid);
// Reserves `lines` lines for the section that follows: a new page is started when the flag is
// 1 or the lines do not fit on the page, unless the page holds nothing but its header yet (so a
// section longer than a short page is written all the same, and no call starts two pages).
// The constant 3 and the report-global word are accepted for their callers and not read.
void ZREP_RPTHDR(const kdx::Int* lines, const kdx::Int* newpage, const kdx::Int* three, const kdx::Int* rptglb2);
// One value from SI into the report unit of its quantity code: the converted value, the unit
// label (8 characters in two packed words) and the value as text (20 characters in five packed
// words; the format word gives its significant digits, 1 to 15, else 6). The real missing marker
// and an unknown code come back unchanged (an unknown code with a blank label). The sixth word is
// not read.
void ZREP_RCONV1(const kdx::Int* code, const kdx::Real* value, kdx::Real* converted, kdx::Word* label,
                 const kdx::Int* format, const kdx::Int* sixth, kdx::Word* text);
// `count` values of one quantity: out(i) the report value of in(i), one unit label (four words,
// 16 characters: the pages print up to that many).
void ZREP_VCONV1(const kdx::Int* code, const kdx::Int* count, const kdx::Real* in, kdx::Real* out, kdx::Word* label);
}

namespace kdx::report {

// Words of ZREP_RPT.
constexpr int RPT_LINES_USED = 1;   // lines used on the current page, its header included
constexpr int RPT_PAGE = 2;         // current page number, 0 before the first page
constexpr int RPT_LINES_TOTAL = 3;  // lines reserved in the whole report, headers included
constexpr int RPT_PAGE_LENGTH = 4;  // lines a page holds; 0 or less: one unbroken page

constexpr int kHeaderLines = 3;  // a page header: title and page, block and units, blank
constexpr int kDefaultPageLength = 60;

// Unit sets of the report. SI is the engine's own; METRIC and ENG the usual process sets.
enum class UnitSet { SI, Metric, Eng };

// Clears the page record and the block ID and sets the page length and unit set.
void reset(Int page_length = kDefaultPageLength, UnitSet units = UnitSet::SI);
void set_page_length(Int lines);
void reset_units(UnitSet units);  // the unit-set half of reset
// Picks a unit set by its name ("SI", "METRIC", "ENG", in any case); false for an unknown name.
bool set_units(std::string_view name);
UnitSet units();
const char* unit_set_name(UnitSet s);

// A report value of one quantity code in the current set and its label; `known` is false for a
// code the library has no unit for (value unchanged, blank label).
struct Converted {
  Real value = 0;
  std::string label;
  bool known = false;
};
Converted from_si(Int code, Real si);
Real to_si(Int code, Real report_value);  // the inverse, for tests and input echo
std::string label(Int code);

const std::string& block_id();

}  // namespace kdx::report
