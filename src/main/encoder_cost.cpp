// The encoder measurement's own process (EncoderCalibrationProcess): a
// program of its own beside rendivo, so that a take can end it at once and
// nothing it loads or locks is shared with the application.
#include "platform/EncoderCalibrationProcess.h"

int main(int argc, char* argv[]) { rendivo::EncoderCalibrationProcess::serve(argc, argv); }
