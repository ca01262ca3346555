// What the input file's key table and its translation share: the property methods, the
// correlation keys whose words depend on a section's kind, the efficiency and composition-estimate
// sentences, and the quantities of specification targets and manipulated-variable values.
#pragma once
#include <vector>

#include "core/types.h"
#include "engine/host/units.h"

namespace kdx::host {

extern const std::vector<const char*> kMethod;

// The correlation keys whose codes and INTERNALS words depend on the section's kind: key, tray
// word and names, packing word and names.
struct KindKey {
  const char* key;
  int tray_word;
  const std::vector<const char*>* tray;
  int pack_word;
  const std::vector<const char*>* pack;
};
extern const KindKey kKindKeys[4];

// Efficiency and composition-estimate sentences: the count word, the stage list(s) and the value
// list, and the key of an entry's value. A component sentence keeps one value per column
// component for every entry (missing where not given).
struct EffSentence {
  const char* name;
  int count, stage1, stage2, values;
  bool component;
  const char* value = "EFF";
  int stride = 0;  // the word that holds an entry's number of values (a component section's)
};
inline constexpr EffSentence kEffSentences[] = {
    {"STAGE-EFF", 258, 256, 0, 257, false},          {"COMP-EFF", 255, 252, 0, 254, true},
    {"L1-STAGE-EFF", 830, 828, 0, 829, false},       {"L1-COMP-EFF", 827, 824, 0, 826, true},
    {"L2-STAGE-EFF", 837, 835, 0, 836, false},       {"L2-COMP-EFF", 834, 831, 0, 833, true},
    {"SEG-STAGE-EFF", 1225, 1222, 1223, 1224, false}, {"SEG-COMP-EFF", 1231, 1228, 1229, 1230, true},
    {"SEG-L1-STAGE-EFF", 1236, 1233, 1234, 1235, false}, {"SEG-L1-COMP-EFF", 1247, 1244, 1245, 1246, true, "EFF", 1243},
    {"SEG-L2-STAGE-EFF", 1241, 1238, 1239, 1240, false}, {"SEG-L2-COMP-EFF", 1253, 1250, 1251, 1252, true, "EFF", 1249},
    {"X-EST", 131, 128, 0, 130, true, "X"},           {"Y-EST", 143, 140, 0, 142, true, "Y"},
    {"X1-EST", 135, 132, 0, 134, true, "X"},          {"X2-EST", 139, 136, 0, 138, true, "X"},
};

// Segment efficiencies by component selector: each entry's first and last stage, the component
// it is for (-1 every one) and its value; the count word, the three INTV lists, the REALV list.
struct SegmentEffSentence {
  const char* name;
  int count, first, last, comps, values;
};
inline constexpr SegmentEffSentence kSegmentEffSentences[] = {
    {"SEG-EFF", 1090, 1086, 1087, 1088, 1089},
    {"SEG-L1-EFF", 1095, 1091, 1092, 1093, 1094},
    {"SEG-L2-EFF", 1100, 1096, 1097, 1098, 1099},
};
// The sizing segments' first stages (INTV 759 counts, the list at 760).
inline constexpr const char* kSizeSegments = "SIZE-SEGMENTS";

// Estimate profiles by stage: an entry's stage goes into the INTV list whose position word is
// `stages`, its value into the REALV list whose position word follows, and the word after that
// counts the entries. The set-up spreads each over the stages on a fresh start.
struct EstimateSentence {
  const char* name;
  int stages;
  const char* value;
  Dim dim;
  const char* stage_fills;
  const char* value_fills;
};
inline constexpr EstimateSentence kEstimateSentences[] = {
    {"T-EST", 45, "TEMP", Dim::Temperature, "temperature-estimate stage list", "temperature-estimate list"},
    {"L-EST", 965, "MOLE-FLOW", Dim::MoleFlow, "liquid-flow-estimate stage list",
     "liquid-flow estimates: the liquid leaving each stage"},
    {"V-EST", 262, "MOLE-FLOW", Dim::MoleFlow, "vapour-flow-estimate stage list",
     "vapour-flow estimates: the vapour leaving each stage"},
    {"VL-EST", 265, "RATIO", Dim::None, "vapour-to-liquid-ratio-estimate stage list",
     "estimates of the ratio of the vapour to the liquid leaving each stage (in place of V-EST)"},
};

// Pressure drops by section: first and last stage, the drop, the section numbers and the count
// (INTV 1217, 1218, REALV list at 1219, 1216, 1220), and the word that says whether the drops are
// per stage (1) or over the section (3).
inline constexpr const char* kPressureSections = "PDROP-SEC";

// One power law of a generalized-correlation sentence: its key, the constants-record word of its
// coefficient (COEF), the groups whose exponents follow it in order, and what it gives.
struct GencorLaw {
  const char* key;
  int first;
  std::vector<const char*> groups;
  const char* what;
};
const std::vector<GencorLaw>& gencor_laws(bool packed);
extern const std::vector<const char*> kGcPackLength, kGcTrayLength, kGcVelocity;

// The quantity of a specification's target and of a manipulated variable's value, by type.
Dim spec_dim(Int t);
Dim vary_dim(Int t);

}  // namespace kdx::host
