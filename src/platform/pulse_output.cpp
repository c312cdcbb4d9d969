/*
 * Finds the default PulseAudio sink through a threaded main loop and turns it into an output
 * device that the server pulls data from. The probe connects, reads the sink's rate and channel
 * count, and hands that connection to a PulseDevice. The first stream built takes that connection
 * as its own; later streams connect anew. A PulseStream is prepared (stream made, callbacks set)
 * and then played (connected with the initial queue). After that, the loop's thread renders in
 * on_write, grows the queue in on_underflow and reports a lost stream once in on_state. While the
 * loop runs, outside calls on the context or stream hold the loop's lock.
 */
#include "platform/pulse_output.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <utility>

namespace quivertane {

namespace {

constexpr const char* CLIENT_NAME = "Quivertane";
// How long a connection or a stream's start may take before the server counts as absent.
constexpr int CONNECT_TIMEOUT_MS = 2000;
// The most frames one data callback renders: the engine's buffers grow to the largest block it
// is asked for once, and never again on the audio thread.
constexpr size_t MAX_BLOCK_FRAMES = 1024;

// Splits the rate into whole thousands and a remainder, so no fraction of a frame is lost before
// the end. For 44100 Hz and 28 ms: 44*28 + 100*28/1000 = 1232 + 2 = 1234 frames.
uint32_t ms_frames(uint32_t rate, uint32_t ms) { return rate / 1000 * ms + rate % 1000 * ms / 1000; }

std::string context_text(pa_context* context, const std::string& what) {
  return what + ": " + pa_strerror(pa_context_errno(context));
}

// A threaded main loop with a context connected to the server; the loop's thread runs the
// stream's callbacks.
struct Connection {
  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  // Set by on_timeout on the loop's thread; cleared by every wait_for.
  std::atomic<bool> timed_out{false};

  // The loop is stopped first, so no callback touches the context while it is torn down. The loop
  // is freed last because the context was made on its API.
  ~Connection() {
    if (loop) pa_threaded_mainloop_stop(loop);
    if (context) {
      pa_context_disconnect(context);
      pa_context_unref(context);
    }
    if (loop) pa_threaded_mainloop_free(loop);
  }
};

// Only wakes the waiter; wait_for's predicate rereads the state itself.
void signal_loop(pa_context*, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }

void on_timeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* connection) {
  auto* c = static_cast<Connection*>(connection);
  c->timed_out = true;
  pa_threaded_mainloop_signal(c->loop, 0);
}

// Under the loop's lock: waits until `done` holds or the connection's deadline passed.
template <typename Done>
bool wait_for(Connection& c, Done done) {
  // Each wait gets its own 2 s deadline. pa_threaded_mainloop_wait releases the lock while asleep,
  // so the loop's thread can run the callbacks.
  c.timed_out = false;
  struct timeval deadline {};
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(c.loop);
  pa_time_event* timer =
      api->time_new(api, pa_timeval_add(pa_gettimeofday(&deadline), CONNECT_TIMEOUT_MS * PA_USEC_PER_MSEC),
                    &on_timeout, &c);
  while (!done() && !c.timed_out) pa_threaded_mainloop_wait(c.loop);
  api->time_free(timer);
  // Rechecked after the timer is gone, so a condition reached together with the deadline still
  // counts as success.
  return done();
}

// Every early return drops the partly built Connection, whose destructor frees whatever was made.
Result<std::unique_ptr<Connection>> connect() {
  auto c = std::make_unique<Connection>();
  c->loop = pa_threaded_mainloop_new();
  if (!c->loop) return Error{"the PulseAudio main loop could not be made"};
  // The name by which the tests tell the stream's thread from the others.
  pa_threaded_mainloop_set_name(c->loop, "audio-out");
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, CLIENT_NAME);
  c->context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(c->loop), CLIENT_NAME, props);
  pa_proplist_free(props);
  if (!c->context) return Error{"the PulseAudio context could not be made"};
  pa_context_set_state_callback(c->context, &signal_loop, c->loop);
  // NOAUTOSPAWN: no server is started when none runs, so an absent server fails here or in the
  // wait below.
  if (pa_context_connect(c->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    return Error{context_text(c->context, "the PulseAudio server cannot be reached")};
  if (pa_threaded_mainloop_start(c->loop) < 0) return Error{"the PulseAudio main loop did not start"};
  pa_threaded_mainloop_lock(c->loop);
  const bool ready = wait_for(*c, [&] {
    const pa_context_state_t state = pa_context_get_state(c->context);
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
  });
  // `ready` only means the state settled. A settled failure gets libpulse's error text, and a
  // timeout gets its own. Both are built before unlocking, because the context's errno is read
  // under the lock.
  const bool good = ready && pa_context_get_state(c->context) == PA_CONTEXT_READY;
  std::string error = good ? "" : ready ? context_text(c->context, "the PulseAudio server cannot be reached")
                                        : "the PulseAudio server did not answer";
  pa_threaded_mainloop_unlock(c->loop);
  if (!good) return Error{error};
  return c;
}

struct SinkFound {
  bool done = false;
  uint32_t rate = 0;
  uint32_t channels = 0;
  pa_threaded_mainloop* loop = nullptr;
};

// Keeps only the first entry (rate still 0). Any nonzero `eol`, including an error, ends the wait;
// on an error the rate stays 0 and the probe yields no device.
void on_sink(pa_context*, const pa_sink_info* info, int eol, void* found) {
  auto* f = static_cast<SinkFound*>(found);
  if (eol) {
    f->done = true;
    pa_threaded_mainloop_signal(f->loop, 0);
  } else if (info && f->rate == 0) {
    f->rate = info->sample_spec.rate;
    f->channels = info->sample_spec.channels;
  }
}

class PulseStream final : public AudioStream {
 public:
  PulseStream(std::unique_ptr<Connection> connection, const OutputConfig& config, AudioDataCallback data,
              AudioErrorCallback error)
      : c_(std::move(connection)), config_(config), data_(std::move(data)), error_(std::move(error)) {
    queue_ = initial_pulse_queue(config.sample_rate);
  }

  ~PulseStream() override {
    quiet_ = true;  // errors while closing are nobody's concern any more
    pa_threaded_mainloop_stop(c_->loop);  // no callback runs after this
    if (stream_) {
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
  }

  Status prepare() {
    // A sample spec that libpulse rejects, such as a zero rate, fails here, before any stream
    // exists.
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, config_.sample_rate, static_cast<uint8_t>(config_.channels)};
    if (!pa_sample_spec_valid(&spec)) return Error{"PulseAudio takes no stream of " + std::to_string(config_.channels) +
                                                   " channels at " + std::to_string(config_.sample_rate) + " Hz"};
    pa_channel_map map;
    pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
    // The context is shared with the already running loop thread, so the stream is made and wired
    // under its lock.
    pa_threaded_mainloop_lock(c_->loop);
    stream_ = pa_stream_new(c_->context, CLIENT_NAME, &spec, &map);
    if (stream_) {
      pa_stream_set_state_callback(stream_, &PulseStream::on_state, this);
      pa_stream_set_write_callback(stream_, &PulseStream::on_write, this);
      pa_stream_set_underflow_callback(stream_, &PulseStream::on_underflow, this);
    }
    std::string error = stream_ ? "" : context_text(c_->context, "PulseAudio refused the stream");
    pa_threaded_mainloop_unlock(c_->loop);
    if (!stream_) return Error{error};
    return ok_status();
  }

  // ADJUST_LATENCY makes tlength cover the sink's latency as well as the stream's. started_ is set
  // under the lock, so on_state reports only states that follow a successful start.
  Status play() override {
    pa_threaded_mainloop_lock(c_->loop);
    const pa_buffer_attr attr = buffer_attr(queue_);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                                      PA_STREAM_AUTO_TIMING_UPDATE);
    std::string error;
    if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) {
      error = context_text(c_->context, "PulseAudio did not start the stream");
    } else {
      const bool settled = wait_for(*c_, [&] {
        const pa_stream_state_t state = pa_stream_get_state(stream_);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
      });
      if (!settled) error = "PulseAudio did not start the stream in time";
      else if (pa_stream_get_state(stream_) != PA_STREAM_READY)
        error = context_text(c_->context, "PulseAudio did not start the stream");
    }
    started_ = error.empty();
    pa_threaded_mainloop_unlock(c_->loop);
    if (!error.empty()) return Error{error};
    return ok_status();
  }

 private:
  // The -1 fields leave those sizes to the server. At 48000 Hz stereo the initial queue gives
  // tlength = 1344*8 = 10752 bytes and minreq = 336*8 = 2688 bytes.
  pa_buffer_attr buffer_attr(PulseQueue queue) const {
    const uint32_t frame_bytes = static_cast<uint32_t>(sizeof(float)) * config_.channels;
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = queue.target * frame_bytes;
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = queue.request * frame_bytes;
    attr.fragsize = static_cast<uint32_t>(-1);
    return attr;
  }

  // On the loop's thread: the server wants `bytes` more.
  static void on_write(pa_stream* stream, size_t bytes, void* self) {
    auto* s = static_cast<PulseStream*>(self);
    const size_t frame_bytes = sizeof(float) * s->config_.channels;
    while (bytes >= frame_bytes) {
      size_t size = std::min(bytes, MAX_BLOCK_FRAMES * frame_bytes);
      void* buffer = nullptr;
      if (pa_stream_begin_write(stream, &buffer, &size) < 0 || !buffer) return;
      size -= size % frame_bytes;
      if (size == 0) {
        pa_stream_cancel_write(stream);
        return;
      }
      s->data_(buffer, size / sizeof(float));
      if (pa_stream_write(stream, buffer, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
      bytes -= size;
    }
  }

  // On the loop's thread: the stream ran dry. Once is the machine's sign that this queue does
  // not hold on it, so the next is asked longer.
  static void on_underflow(pa_stream* stream, void* self) {
    // The count is only kept; nothing here reads it. Once the queue has reached 38 ms the target
    // no longer changes and no request is sent. The buffer change completes asynchronously, and
    // its result is not awaited.
    auto* s = static_cast<PulseStream*>(self);
    s->underflows_.fetch_add(1, std::memory_order_relaxed);
    const PulseQueue grown = grown_pulse_queue(s->queue_, s->config_.sample_rate);
    if (grown.target == s->queue_.target) return;
    s->queue_ = grown;
    const pa_buffer_attr attr = s->buffer_attr(grown);
    if (pa_operation* op = pa_stream_set_buffer_attr(stream, &attr, nullptr, nullptr)) pa_operation_unref(op);
  }

  static void on_state(pa_stream* stream, void* self) {
    auto* s = static_cast<PulseStream*>(self);
    // Signalled before anything else, so play()'s wait sees every state change, including the
    // failing ones.
    pa_threaded_mainloop_signal(s->c_->loop, 0);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (PA_STREAM_IS_GOOD(state) || !s->started_ || s->quiet_) return;
    if (s->failed_.exchange(true)) return;  // said once
    if (s->error_) s->error_(context_text(s->c_->context, "the PulseAudio server closed the stream"));
  }

  std::unique_ptr<Connection> c_;
  OutputConfig config_;
  AudioDataCallback data_;
  AudioErrorCallback error_;
  pa_stream* stream_ = nullptr;
  PulseQueue queue_;  // the loop's thread's once started
  std::atomic<uint64_t> underflows_{0};
  std::atomic<bool> started_{false}, quiet_{false}, failed_{false};
};

class PulseDevice final : public AudioDevice {
 public:
  PulseDevice(std::unique_ptr<Connection> probe, uint32_t rate, uint32_t channels)
      : spare_(std::move(probe)), rate_(rate), channels_(channels) {}

  // The sink's own rate and channel count as found by the probe; always f32.
  Result<OutputConfig> default_output_config() override {
    return OutputConfig{rate_, channels_, SampleFormat::F32};
  }

  Result<AudioStreamPtr> build_output_stream(const OutputConfig& config, AudioDataCallback data,
                                             AudioErrorCallback error) override {
    if (config.format != SampleFormat::F32)
      return Error{std::string("PulseAudio streams take f32 samples here, not ") + sample_format_name(config.format)};
    if (config.channels == 0) return Error{"an output stream needs at least one channel"};
    // The first stream keeps the connection that found the server.
    std::unique_ptr<Connection> c = std::move(spare_);
    if (!c) {
      Result<std::unique_ptr<Connection>> made = connect();
      if (!made) return Error{made.error()};
      c = std::move(made).value();
    }
    auto stream = std::make_unique<PulseStream>(std::move(c), config, std::move(data), std::move(error));
    // A failed prepare still uses up the probe's connection, which is freed with the stream, so
    // the next build connects anew.
    Status prepared = stream->prepare();
    if (!prepared) return Error{prepared.error()};
    return AudioStreamPtr(std::move(stream));
  }

 private:
  std::unique_ptr<Connection> spare_;  // the probe's connection until a stream takes it
  uint32_t rate_;
  uint32_t channels_;
};

}  // namespace

// At 48000 Hz: target 1344 frames, request 336.
PulseQueue initial_pulse_queue(uint32_t rate) {
  const uint32_t target = ms_frames(rate, 28);
  return {target, target / 4};
}

// At 48000 Hz the cap is 1824 frames and a step is 240. Two dry runs take 1344 to 1584 and then to
// 1824; later ones return the queue unchanged.
PulseQueue grown_pulse_queue(PulseQueue queue, uint32_t rate) {
  const uint32_t most = ms_frames(rate, 38);
  if (queue.target >= most) return queue;
  const uint32_t target = std::min(most, queue.target + ms_frames(rate, 5));
  return {target, target / 4};
}

AudioDevicePtr probe_pulse_output_device() {
  Result<std::unique_ptr<Connection>> made = connect();
  if (!made) return nullptr;
  std::unique_ptr<Connection> c = std::move(made).value();
  SinkFound found;
  found.loop = c->loop;
  pa_threaded_mainloop_lock(c->loop);
  if (pa_operation* op = pa_context_get_sink_info_by_name(c->context, "@DEFAULT_SINK@", &on_sink, &found)) {
    // Whether this wait finishes or times out, only a found rate and channel count decide the
    // result. If the request cannot be sent at all, both stay 0.
    wait_for(*c, [&] { return found.done; });
    pa_operation_unref(op);
  }
  pa_threaded_mainloop_unlock(c->loop);
  // Returning null frees the connection with `c`.
  if (found.rate == 0 || found.channels == 0) return nullptr;
  return std::make_shared<PulseDevice>(std::move(c), found.rate, found.channels);
}

}  // namespace quivertane
