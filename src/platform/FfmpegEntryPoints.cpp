// The FFmpeg functions the program calls, loaded at their first call
// (LazyLibrary.h). The declarations are the libraries' own: a definition
// that does not match its header does not compile.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/LazyLibrary.h"

namespace {

// The libavutil handle that every avutil entry below names as its first macro argument; the four
// handles after it follow the same pattern, one per FFmpeg library that has entries here. The
// anonymous namespace gives these objects internal linkage, so only this file can name them, and
// because they are defined above every entry, they are constructed before any later
// namespace-scope object in this file.
rendivo::LazyLibrary avutil(RENDIVO_SONAME_AVUTIL);
// The libavcodec handle: besides the encoder and decoder calls, the AVPacket helpers
// (av_new_packet, av_packet_*) are exported by libavcodec, so their entries name this handle
// rather than avutil even though their names lack the avcodec_ prefix.
rendivo::LazyLibrary avcodec(RENDIVO_SONAME_AVCODEC);
// The libavformat handle, named by the demuxing and muxing calls and by the avio_* file functions,
// which libavformat exports as well.
rendivo::LazyLibrary avformat(RENDIVO_SONAME_AVFORMAT);
// The libswscale handle, named only by the sws_* image conversion and colorspace entries.
rendivo::LazyLibrary swscale(RENDIVO_SONAME_SWSCALE);
// The libswresample handle, named only by the swr_* entries; FfmpegAudioFrameFeed's
// swr_get_out_samples and swr_convert calls are among them.
rendivo::LazyLibrary swresample(RENDIVO_SONAME_SWRESAMPLE);

}  // namespace

// Each entry takes five arguments: the handle of the library that exports the function, the return
// type, the function's name, its parameter list spelled as in the FFmpeg header, and the call's
// argument list, which repeats the parameter names in the same order. A function without
// parameters is written as (void) with an empty argument list, as av_frame_alloc shows. Entries
// are grouped by library and sorted by name within each group, so a new one goes into its
// library's group at its place in name order, and its header must appear in the extern "C" include
// block above.
RENDIVO_LAZY_ENTRY(avutil, AVAudioFifo*, av_audio_fifo_alloc, (enum AVSampleFormat sample_fmt, int channels, int nb_samples), (sample_fmt, channels, nb_samples))
RENDIVO_LAZY_ENTRY(avutil, void, av_audio_fifo_free, (AVAudioFifo *af), (af))
RENDIVO_LAZY_ENTRY(avutil, int, av_audio_fifo_read, (AVAudioFifo *af, void **data, int nb_samples), (af, data, nb_samples))
RENDIVO_LAZY_ENTRY(avutil, int, av_audio_fifo_size, (AVAudioFifo *af), (af))
RENDIVO_LAZY_ENTRY(avutil, int, av_audio_fifo_write, (AVAudioFifo *af, void **data, int nb_samples), (af, data, nb_samples))
RENDIVO_LAZY_ENTRY(avutil, AVBufferRef*, av_buffer_create, (uint8_t *data, size_t size, void (*free)(void *opaque, uint8_t *data), void *opaque, int flags), (data, size, free, opaque, flags))
RENDIVO_LAZY_ENTRY(avutil, int, av_channel_layout_compare, (const AVChannelLayout *chl, const AVChannelLayout *chl1), (chl, chl1))
RENDIVO_LAZY_ENTRY(avutil, int, av_channel_layout_copy, (AVChannelLayout *dst, const AVChannelLayout *src), (dst, src))
RENDIVO_LAZY_ENTRY(avutil, void, av_channel_layout_default, (AVChannelLayout *ch_layout, int nb_channels), (ch_layout, nb_channels))
RENDIVO_LAZY_ENTRY(avutil, void, av_channel_layout_uninit, (AVChannelLayout *channel_layout), (channel_layout))
RENDIVO_LAZY_ENTRY(avutil, void, av_dict_free, (AVDictionary **m), (m))
RENDIVO_LAZY_ENTRY(avutil, int, av_dict_set, (AVDictionary **pm, const char *key, const char *value, int flags), (pm, key, value, flags))
RENDIVO_LAZY_ENTRY(avutil, int, av_dict_set_int, (AVDictionary **pm, const char *key, int64_t value, int flags), (pm, key, value, flags))
RENDIVO_LAZY_ENTRY(avutil, AVFrame*, av_frame_alloc, (void), ())
RENDIVO_LAZY_ENTRY(avutil, AVFrame*, av_frame_clone, (const AVFrame *src), (src))
RENDIVO_LAZY_ENTRY(avutil, void, av_frame_free, (AVFrame **frame), (frame))
RENDIVO_LAZY_ENTRY(avutil, int, av_frame_get_buffer, (AVFrame *frame, int align), (frame, align))
RENDIVO_LAZY_ENTRY(avutil, int, av_frame_make_writable, (AVFrame *frame), (frame))
RENDIVO_LAZY_ENTRY(avutil, void, av_frame_unref, (AVFrame *frame), (frame))
RENDIVO_LAZY_ENTRY(avutil, int, av_log_get_level, (void), ())
RENDIVO_LAZY_ENTRY(avutil, void, av_log_set_level, (int level), (level))
RENDIVO_LAZY_ENTRY(avutil, const AVPixFmtDescriptor*, av_pix_fmt_desc_get, (enum AVPixelFormat pix_fmt), (pix_fmt))
RENDIVO_LAZY_ENTRY(avutil, int64_t, av_rescale, (int64_t a, int64_t b, int64_t c), (a, b, c))
RENDIVO_LAZY_ENTRY(avutil, int64_t, av_rescale_q, (int64_t a, AVRational bq, AVRational cq), (a, bq, cq))
RENDIVO_LAZY_ENTRY(avutil, int64_t, av_rescale_q_rnd, (int64_t a, AVRational bq, AVRational cq, enum AVRounding rnd), (a, bq, cq, rnd))
RENDIVO_LAZY_ENTRY(avutil, int64_t, av_rescale_rnd, (int64_t a, int64_t b, int64_t c, enum AVRounding rnd), (a, b, c, rnd))
RENDIVO_LAZY_ENTRY(avutil, int, av_samples_set_silence, (uint8_t **audio_data, int offset, int nb_samples, int nb_channels, enum AVSampleFormat sample_fmt), (audio_data, offset, nb_samples, nb_channels, sample_fmt))
RENDIVO_LAZY_ENTRY(avutil, int, av_strerror, (int errnum, char *errbuf, size_t errbuf_size), (errnum, errbuf, errbuf_size))

RENDIVO_LAZY_ENTRY(avcodec, int, av_new_packet, (AVPacket *pkt, int size), (pkt, size))
RENDIVO_LAZY_ENTRY(avcodec, AVPacket*, av_packet_alloc, (void), ())
RENDIVO_LAZY_ENTRY(avcodec, void, av_packet_free, (AVPacket **pkt), (pkt))
RENDIVO_LAZY_ENTRY(avcodec, void, av_packet_move_ref, (AVPacket *dst, AVPacket *src), (dst, src))
RENDIVO_LAZY_ENTRY(avcodec, void, av_packet_rescale_ts, (AVPacket *pkt, AVRational tb_src, AVRational tb_dst), (pkt, tb_src, tb_dst))
RENDIVO_LAZY_ENTRY(avcodec, void, av_packet_unref, (AVPacket *pkt), (pkt))
RENDIVO_LAZY_ENTRY(avcodec, AVCodecContext*, avcodec_alloc_context3, (const AVCodec *codec), (codec))
RENDIVO_LAZY_ENTRY(avcodec, const AVCodec*, avcodec_find_decoder, (enum AVCodecID id), (id))
RENDIVO_LAZY_ENTRY(avcodec, const AVCodec*, avcodec_find_encoder, (enum AVCodecID id), (id))
RENDIVO_LAZY_ENTRY(avcodec, const AVCodec*, avcodec_find_encoder_by_name, (const char *name), (name))
RENDIVO_LAZY_ENTRY(avcodec, void, avcodec_flush_buffers, (AVCodecContext *avctx), (avctx))
RENDIVO_LAZY_ENTRY(avcodec, void, avcodec_free_context, (AVCodecContext **avctx), (avctx))
RENDIVO_LAZY_ENTRY(avcodec, int, avcodec_open2, (AVCodecContext *avctx, const AVCodec *codec, AVDictionary **options), (avctx, codec, options))
RENDIVO_LAZY_ENTRY(avcodec, int, avcodec_parameters_from_context, (AVCodecParameters *par, const AVCodecContext *codec), (par, codec))
RENDIVO_LAZY_ENTRY(avcodec, int, avcodec_parameters_to_context, (AVCodecContext *codec, const AVCodecParameters *par), (codec, par))
RENDIVO_LAZY_ENTRY(avcodec, int, avcodec_receive_frame, (AVCodecContext *avctx, AVFrame *frame), (avctx, frame))
RENDIVO_LAZY_ENTRY(avcodec, int, avcodec_receive_packet, (AVCodecContext *avctx, AVPacket *avpkt), (avctx, avpkt))
RENDIVO_LAZY_ENTRY(avcodec, int, avcodec_send_frame, (AVCodecContext *avctx, const AVFrame *frame), (avctx, frame))
RENDIVO_LAZY_ENTRY(avcodec, int, avcodec_send_packet, (AVCodecContext *avctx, const AVPacket *avpkt), (avctx, avpkt))

RENDIVO_LAZY_ENTRY(avformat, int, av_find_best_stream, (AVFormatContext *ic, enum AVMediaType type, int wanted_stream_nb, int related_stream, const AVCodec **decoder_ret, int flags), (ic, type, wanted_stream_nb, related_stream, decoder_ret, flags))
RENDIVO_LAZY_ENTRY(avformat, int, av_index_search_timestamp, (AVStream *st, int64_t timestamp, int flags), (st, timestamp, flags))
RENDIVO_LAZY_ENTRY(avformat, int, av_interleaved_write_frame, (AVFormatContext *s, AVPacket *pkt), (s, pkt))
RENDIVO_LAZY_ENTRY(avformat, int, av_read_frame, (AVFormatContext *s, AVPacket *pkt), (s, pkt))
RENDIVO_LAZY_ENTRY(avformat, int, av_seek_frame, (AVFormatContext *s, int stream_index, int64_t timestamp, int flags), (s, stream_index, timestamp, flags))
RENDIVO_LAZY_ENTRY(avformat, int, av_write_frame, (AVFormatContext *s, AVPacket *pkt), (s, pkt))
RENDIVO_LAZY_ENTRY(avformat, int, av_write_trailer, (AVFormatContext *s), (s))
RENDIVO_LAZY_ENTRY(avformat, int, avformat_alloc_output_context2, (AVFormatContext **ctx, const AVOutputFormat *oformat, const char *format_name, const char *filename), (ctx, oformat, format_name, filename))
RENDIVO_LAZY_ENTRY(avformat, void, avformat_close_input, (AVFormatContext **s), (s))
RENDIVO_LAZY_ENTRY(avformat, int, avformat_find_stream_info, (AVFormatContext *ic, AVDictionary **options), (ic, options))
RENDIVO_LAZY_ENTRY(avformat, void, avformat_free_context, (AVFormatContext *s), (s))
RENDIVO_LAZY_ENTRY(avformat, int, avformat_index_get_entries_count, (const AVStream *st), (st))
RENDIVO_LAZY_ENTRY(avformat, const AVIndexEntry*, avformat_index_get_entry, (AVStream *st, int idx), (st, idx))
RENDIVO_LAZY_ENTRY(avformat, AVStream*, avformat_new_stream, (AVFormatContext *s, const AVCodec *c), (s, c))
RENDIVO_LAZY_ENTRY(avformat, int, avformat_open_input, (AVFormatContext **ps, const char *url, const AVInputFormat *fmt, AVDictionary **options), (ps, url, fmt, options))
RENDIVO_LAZY_ENTRY(avformat, int, avformat_seek_file, (AVFormatContext *s, int stream_index, int64_t min_ts, int64_t ts, int64_t max_ts, int flags), (s, stream_index, min_ts, ts, max_ts, flags))
RENDIVO_LAZY_ENTRY(avformat, int, avformat_write_header, (AVFormatContext *s, AVDictionary **options), (s, options))
RENDIVO_LAZY_ENTRY(avformat, int, avio_closep, (AVIOContext **s), (s))
RENDIVO_LAZY_ENTRY(avformat, void, avio_flush, (AVIOContext *s), (s))
RENDIVO_LAZY_ENTRY(avformat, int, avio_open, (AVIOContext **s, const char *url, int flags), (s, url, flags))

RENDIVO_LAZY_ENTRY(swscale, void, sws_freeContext, (struct SwsContext *swsContext), (swsContext))
RENDIVO_LAZY_ENTRY(swscale, const int*, sws_getCoefficients, (int colorspace), (colorspace))
RENDIVO_LAZY_ENTRY(swscale, int, sws_getColorspaceDetails, (struct SwsContext *c, int **inv_table, int *srcRange, int **table, int *dstRange, int *brightness, int *contrast, int *saturation), (c, inv_table, srcRange, table, dstRange, brightness, contrast, saturation))
RENDIVO_LAZY_ENTRY(swscale, struct SwsContext*, sws_getContext, (int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH, enum AVPixelFormat dstFormat, int flags, SwsFilter *srcFilter, SwsFilter *dstFilter, const double *param), (srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param))
RENDIVO_LAZY_ENTRY(swscale, int, sws_isSupportedInput, (enum AVPixelFormat pix_fmt), (pix_fmt))
RENDIVO_LAZY_ENTRY(swscale, int, sws_scale, (struct SwsContext *c, const uint8_t *const srcSlice[], const int srcStride[], int srcSliceY, int srcSliceH, uint8_t *const dst[], const int dstStride[]), (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride))
RENDIVO_LAZY_ENTRY(swscale, int, sws_setColorspaceDetails, (struct SwsContext *c, const int inv_table[4], int srcRange, const int table[4], int dstRange, int brightness, int contrast, int saturation), (c, inv_table, srcRange, table, dstRange, brightness, contrast, saturation))

RENDIVO_LAZY_ENTRY(swresample, int, swr_alloc_set_opts2, (struct SwrContext **ps, AVChannelLayout *out_ch_layout, enum AVSampleFormat out_sample_fmt, int out_sample_rate, AVChannelLayout *in_ch_layout, enum AVSampleFormat in_sample_fmt, int in_sample_rate, int log_offset, void *log_ctx), (ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt, in_sample_rate, log_offset, log_ctx))
RENDIVO_LAZY_ENTRY(swresample, int, swr_convert, (struct SwrContext *s, uint8_t **out, int out_count, const uint8_t **in, int in_count), (s, out, out_count, in, in_count))
RENDIVO_LAZY_ENTRY(swresample, void, swr_free, (struct SwrContext **s), (s))
RENDIVO_LAZY_ENTRY(swresample, int64_t, swr_get_delay, (struct SwrContext *s, int64_t base), (s, base))
RENDIVO_LAZY_ENTRY(swresample, int, swr_get_out_samples, (struct SwrContext *s, int in_samples), (s, in_samples))
RENDIVO_LAZY_ENTRY(swresample, int, swr_init, (struct SwrContext *s), (s))
RENDIVO_LAZY_ENTRY(swresample, int, swr_set_matrix, (struct SwrContext *s, const double *matrix, int stride), (s, matrix, stride))
