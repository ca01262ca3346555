// A column block as the engine holds it: its record, input vectors, streams and work areas.
#pragma once
#include <string>
#include <utility>
#include <vector>
#include "core/types.h"

namespace kdx::host {

// Fixed words of INTV before its appended lists: the highest the model reads as a word is 2605
// (the rate-based interface profiles; the sections' detail lists run to 2573).
constexpr Int kLintv = 2610;
constexpr Int kLrealv = 2500;
constexpr Int kWkoffv = 500;
constexpr Int kBlkctl = 30;
constexpr Int kNoWorkSpace = -9996;  // block status when the data store cannot hold the work space
constexpr Int kWorkWords = 4096;
constexpr Int kIdWord = 190;    // offset of the identifier's two words in the block record
constexpr Int kModelType = 12;  // the record's type code of a block of this model  // size of the flash's two work areas, and of the others until laid out

struct Block {
  std::string id = "B1";
  Int ncomp = 0;
  Int pointer = 0;               // block record in the data store
  std::vector<Int> intv;
  std::vector<Real> realv;
  std::vector<Int> wkoffv;
  std::vector<Int> blkctl;
  std::vector<Int> inlets, outlets;  // material streams first, heat streams last
  Int nqin = 0, nqout = 0;
  std::vector<Int> sizreq;
  // The report pass takes the report-option record in the sizing request's place: the input
  // echo and the result sections on, the stage flows to the adjacent stage in the results, unless
  // the input's report options (report_options) say otherwise.
  std::vector<Int> rptopt;
  std::vector<Real> sizev;
  // The input asks for the column's sizing data: the calculation pass then has the engine ask for
  // it, and the equipment volumetric records follow the one segment block in sizev.
  bool sizing_data = false;
  // The chemistry whose salts the salt check tests the stage liquids against (0: none); the
  // stages' property records name it once the input check has filled them.
  Int salt_chemistry = 0;
  bool targeting = false;  // the report's column targeting analyses
  // The input's own report options: word of the report-option record and its value, set over the
  // defaults of every report pass.
  std::vector<std::pair<int, Int>> report_options;
  // What the property method had to assume (a binary pair the databank lacks taken as no
  // interaction): the command says so, since the column's numbers rest on it.
  std::vector<std::string> property_warnings;
  std::vector<Int> propopt;
  Word arg2{}, arg4{}, arg6{}, arg8{}, arg20{};
  Int intv_area = 0, realv_area = 0;  // data-store handles of the vectors during engine calls
  Int work_handle[5]{};  // data-store handles of work areas 1 to 4 (integer, real, third, fourth)
  Word blockid[2]{};
  std::size_t first_message = 0;  // the engine's messages before this block's calculation pass
  // The block's Newton formulation stands set up from the column it solved: its last solve ran
  // with the engine's own solver on (the block then sets it up after solving). A solve without it
  // leaves the state its own method set up, which the equation-oriented pass cannot read.
  bool formulation_set = false;
  // The working copy of the stage temperatures (the real work array at WKOFFV word 12, one value a
  // node) as the block's work area held it after its last run, for a block whose area is laid out
  // afresh in another process: put into the area once, before the next calculation pass.
  std::vector<Real> working_temperatures;
  // The vectors are those of a converged block kept whole, laid out by the run that converged
  // it: a calculation pass lays out only the work areas (the counts its results wrote would
  // place some sections afresh, empty).
  bool vectors_laid_out = false;
};

// A block with its input vectors preset to the missing markers, its record and four work
// areas in the data store. The data store must have been reset.
Block make_block(const std::string& id, Int ncomp, Int lintv = kLintv, Int lrealv = kLrealv);

// The engine's input check of the block (KDXR_ZUDL03); corrects INTV and REALV in place.
// Returns the number of error-level findings (level 1 or below) it reported.
Int check(Block& b);

// The engine's calls of the block: calculation pass (after laying out its work space, layout.h)
// and report pass. The calculation pass runs in the run mode the engine's word holds (DMS_GLOBAL
// word 33): in run mode 0, a pass that sizes the block's kept solution again without solving it,
// there are no NQ curves and no formulation is set up.
void calculate(Block& b);
void report(Block& b);
// What the block's status means: the status table's text, or for a failure the table has no text
// for (an unbuilt path, an engine failure) the last error the block's calculation issued, as
// "ROUTINE: its lines".
std::string status_text(const Block& b);
// The engine's initialisation library keeps the block's stage profiles (temperature, flows,
// duties, compositions) under its ID, and each product's flows by phase and composition under
// the product's, for a later run that asks to start from them (BLKCTL word 22).
void store_profiles(const Block& b);
// The engine deletes the block at the end of the run: the block-deletion export returns the work
// areas the block retained.
void discard(Block& b);

// Resets the engine's records and data store, and sends the history and report files to the
// given paths (empty: kept in memory).
void start_engine(const std::string& history_path, const std::string& report_path, bool echo_terminal);

}  // namespace kdx::host
