#pragma once
#include "model/project.h"

namespace quivertane {
// The built-in song every start opens: 100 bpm, piano chords, a synth bass and a drum pattern.
Project demo_project(float sample_rate);
}
