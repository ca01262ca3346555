// The column input file: one mapping table from its keys to the block's input words, and the
// translation of a parsed file into a block.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include <toml++/toml.h>

#include "engine/host/block.h"
#include "engine/host/units.h"
#include "engine/props/electrolyte.h"
#include "engine/props/thermo.h"

namespace kdx::host {

enum class Kind {
  Int,       // an integer word
  Real,      // a real word, converted to SI by its dimension
  Keyword,   // a keyword of the column's keyword tables, stored as its code
  Text,      // a name (component, stream, block ID)
};

// One key of the input file. Keys of a sentence with several entries (FEEDS, PRODUCTS, P-SPEC)
// carry "[]" in their path; their word is the INTV word that holds the position of the list
// (`real_list` for lists in REALV), and entry k of the sentence fills entry k of the list.
// Rows are written with designated initialisers; a field left out keeps the default below.
struct Key {
  std::string path;  // owned: rows made from sentence names stay valid however the table grows
  Kind kind = Kind::Text;
  Dim dim = Dim::None;
  int intv_word = 0;   // 0: none
  int realv_word = 0;  // 0: none
  bool list = false;
  bool real_list = false;
  std::vector<const char*> words = {};  // keyword texts, in code order
  int first_code = 0;
  // Further texts for codes the list already has: {text, code}.
  std::vector<std::pair<const char*, int>> aliases = {};
  int blkctl_word = 0;  // a word of the block control record instead of INTV
  const char* fills = "";
  // A value that only a positive number makes sense of (a tolerance, a length, an area; an
  // integer count: 1 or more).
  bool positive = false;
  int rptopt_word = 0;    // a word of the block's report-option record, the keyword's code its value
  // Further bounds of a value the run can work with: zero allowed but not below (a stop rule), a
  // fraction of a whole (above 0, below 1), the largest value (0: none) and an integer's least
  // value (0: none).
  bool non_negative = false;
  bool fraction = false;
  Real at_most = 0.0;
  Int at_least = 0;
};

const std::vector<Key>& input_keys();

// A faulty input: the key (dotted path) and what is wrong with it.
struct InputError {
  std::string key;
  std::string problem;
};

// What the file names beside the block's words.
struct Translation {
  // Set before translating: the user routines' libraries are loaded (a calculation calls their
  // routines), or only their files' symbol tables are read (the input check alone, which runs
  // none of their code; the routines' entries then hold no address).
  bool load_user_code = true;
  std::vector<std::string> components;
  std::vector<bool> solid;  // per component: a salt solid (NACL(S), ...)
  std::string method;
  props::UserParameters parameters;  // the [PARAMETERS.<method>] section of the method in use
  props::Chemistry chemistry;        // the [CHEMISTRY] section (chemistry_given: present)
  bool chemistry_given = false;
  // TRUE-COMPS: the chemistry is the block's own (its property options name it), over ions and
  // salt solids that are components: its dissociations and salts are the column's reactions.
  bool chemistry_true_comps = false;
  // The Henry components of each PROP-SECTION entry (engine component numbers; empty: none),
  // laid out as Henry-component sets once the components are published.
  std::vector<std::vector<Int>> henry_comps;
  // Per COOLANT entry, the property method of the utility's own data (empty: the column's), an
  // option set its exchanger's record names once the components are published.
  std::vector<std::string> coolant_methods;
};

// The table with every key upper-case, at every depth (lists of tables included): the file's
// keys are read without regard to case. Two keys of one table that differ only in case are a
// fault (the key named in err). `prefix` is the dotted path of `in` for that message.
bool upper_case_keys(const toml::table& in, toml::table& out, InputError& err, const std::string& prefix = "");

// Translates a parsed input file into the block's INTV, REALV, streams and block control
// record. Starts the block itself (make_block), so the engine must have been started.
// Returns false with the first fault found; nothing of the block is then usable.
bool translate(const toml::table& input, Block& b, Translation& t, InputError& err);

}  // namespace kdx::host
