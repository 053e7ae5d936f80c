// The four strokes that lay a phrase on the grid. Each is a planner, which
// draws a start cell and walks the phrase unit by unit recording cells in
// StrokePath, and a writer, which runs only once the whole path is free.
//
// Every phrase pointer must point at a PhraseTable slot: the empty phrase's
// walk reads on past its NUL into the bytes earlier runs left in the slot.
#pragma once

#include <cstdint>

#include "stroke_kinds.h"

namespace kelpo {

// The random sideways step before each cell test; reads the breakage.
std::int32_t WobbleStep(std::int32_t value, std::int32_t limit);

// Planners: 0 when every unit found a free cell, 1 at the first that did not.
int PlanAcross(const unsigned char* phrase);
int PlanDown(const unsigned char* phrase);
int PlanDownRight(const unsigned char* phrase);
int PlanDownLeft(const unsigned char* phrase);

// Writers: copy the phrase into the cells its planner just recorded.
// WriteTurned turns the long-vowel marks into bars for the downward strokes.
void WritePlain(const unsigned char* phrase);
void WriteTurned(const unsigned char* phrase);

// Place operations: plan, then write on success. 0 written, 1 not (grid unchanged).
int PlaceAcross(const unsigned char* phrase);
int PlaceDown(const unsigned char* phrase);
int PlaceDownRight(const unsigned char* phrase);
int PlaceDownLeft(const unsigned char* phrase);

// The place operation of a kind.
int PlaceStroke(StrokeKind kind, const unsigned char* phrase);

// A run's attempts at one phrase: each draws its kind (Pick(4) shifted by
// the run counter), then places the phrase along it; 0 at the first that
// wrote the phrase, 1 when none of `attempts` did.
int PlacePhrase(const unsigned char* phrase, int attempts, std::int32_t runCounter);

}  // namespace kelpo
