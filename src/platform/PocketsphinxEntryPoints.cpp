// The speech recognizer's functions, loaded at their first call
// (LazyLibrary.h); the declarations are the library's own.
#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include "platform/LazyLibrary.h"

namespace {

// Its dependency libsphinxbase (the settings and the log) is searched too.
rendivo::LazyLibrary pocketsphinx(RENDIVO_SONAME_POCKETSPHINX);

}  // namespace

// Each line defines one of the speech library's functions under its own name, return type and
// parameter list, followed by the argument list that is passed through to the library's function
// of that name. The recognizer in PocketsphinxSpeechRecognizer.cpp calls these as if linked
// directly. Setup goes through err_set_logfp, ps_args, cmd_ln_parse_r, ps_init and cmd_ln_free_r.
// Each utterance uses ps_start_stream, ps_start_utt, ps_process_raw, ps_get_in_speech, ps_end_utt
// and the segment iterators. ps_free runs from the decoder's deleter.
RENDIVO_LAZY_ENTRY(pocketsphinx, cmd_ln_t*, cmd_ln_parse_r, (cmd_ln_t *inout_cmdln, arg_t const *defn, int32 argc, char *argv[], int32 strict), (inout_cmdln, defn, argc, argv, strict))
RENDIVO_LAZY_ENTRY(pocketsphinx, int, cmd_ln_free_r, (cmd_ln_t *cmdln), (cmdln))
RENDIVO_LAZY_ENTRY(pocketsphinx, void, err_set_logfp, (FILE *stream), (stream))
RENDIVO_LAZY_ENTRY(pocketsphinx, arg_t const*, ps_args, (void), ())
RENDIVO_LAZY_ENTRY(pocketsphinx, int, ps_end_utt, (ps_decoder_t *ps), (ps))
RENDIVO_LAZY_ENTRY(pocketsphinx, int, ps_free, (ps_decoder_t *ps), (ps))
RENDIVO_LAZY_ENTRY(pocketsphinx, uint8, ps_get_in_speech, (ps_decoder_t *ps), (ps))
RENDIVO_LAZY_ENTRY(pocketsphinx, ps_decoder_t*, ps_init, (cmd_ln_t *config), (config))
RENDIVO_LAZY_ENTRY(pocketsphinx, int, ps_process_raw, (ps_decoder_t *ps, int16 const *data, size_t n_samples, int no_search, int full_utt), (ps, data, n_samples, no_search, full_utt))
RENDIVO_LAZY_ENTRY(pocketsphinx, void, ps_seg_frames, (ps_seg_t *seg, int *out_sf, int *out_ef), (seg, out_sf, out_ef))
RENDIVO_LAZY_ENTRY(pocketsphinx, ps_seg_t*, ps_seg_iter, (ps_decoder_t *ps), (ps))
RENDIVO_LAZY_ENTRY(pocketsphinx, ps_seg_t*, ps_seg_next, (ps_seg_t *seg), (seg))
RENDIVO_LAZY_ENTRY(pocketsphinx, char const*, ps_seg_word, (ps_seg_t *seg), (seg))
RENDIVO_LAZY_ENTRY(pocketsphinx, int, ps_start_stream, (ps_decoder_t *ps), (ps))
RENDIVO_LAZY_ENTRY(pocketsphinx, int, ps_start_utt, (ps_decoder_t *ps), (ps))
