#include "orvane/server/http_server.h"

#include <atomic>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace orvane::server {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

class Session;

// What every session shares: options, handler, the log, the live sessions.
class ServerState {
 public:
  ServerState(asio::io_context& context, const ServerOptions& opts, const HttpHandler& h, std::ostream& log)
      : ioc(context), options(opts), handler(h), workers(std::max(1u, opts.workers)),
        bulkWorkers(std::max(1u, opts.bulkWorkers)), grace(asio::make_strand(context)), log_(log) {}

  asio::io_context& ioc;
  const ServerOptions& options;
  const HttpHandler& handler;
  // Every handler call runs on one of these: the I/O threads only move bytes.
  asio::thread_pool workers;      // short calls
  asio::thread_pool bulkWorkers;  // streamed bodies' commits and streamed answers' pieces
  asio::steady_timer grace;  // shutdown bookkeeping runs on its strand
  std::atomic<bool> stopping{false};

  // Counts a connection from `address` in, or refuses it: over the bound,
  // over the address's own bound, or in the last quarter kept for callers
  // that hold fewer than two.
  bool reserve(const std::string& address) {
    std::lock_guard lock(mutex_);
    if (active_ >= options.maxConnections) return false;
    auto& held = perAddress_[address];
    const bool crowded = active_ >= options.maxConnections - options.maxConnections / 4;
    if (held >= options.maxConnectionsPerAddress || (crowded && held >= 2)) {
      if (held == 0) perAddress_.erase(address);
      return false;
    }
    ++held;
    ++active_;
    return true;
  }

  void track(const std::shared_ptr<Session>& session) {
    std::lock_guard lock(mutex_);
    std::erase_if(sessions_, [](const auto& weak) { return weak.expired(); });
    sessions_.push_back(session);
  }

  void sessionGone(const std::string& address) {
    std::lock_guard lock(mutex_);
    if (const auto it = perAddress_.find(address); it != perAddress_.end() && --it->second == 0) perAddress_.erase(it);
    --active_;
    if (stopping && active_ == 0) asio::post(grace.get_executor(), [this] { grace.cancel(); });
  }

  std::vector<std::shared_ptr<Session>> liveSessions() {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Session>> out;
    for (const auto& weak : sessions_)
      if (auto s = weak.lock()) out.push_back(std::move(s));
    return out;
  }

  std::size_t active() {
    std::lock_guard lock(mutex_);
    return active_;
  }

  // One line per request: never the query, a body or a header value.
  void logRequest(std::string_view method, std::string_view target, int status, std::uint64_t bytes,
                  Clock::time_point start) {
    std::string path(target.substr(0, target.find_first_of("?#")));
    if (path.size() > 256) path = path.substr(0, 256) + "...";
    for (auto& c : path)
      if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &tm);
    std::ostringstream line;
    line << when << ' ' << (method.empty() ? "-" : method) << ' ' << (path.empty() ? "-" : path) << ' ' << status
         << ' ' << bytes << ' ' << micros / 1000 << '.' << (micros % 1000) / 100 << "ms\n";
    std::lock_guard lock(logMutex_);
    log_ << line.str() << std::flush;
  }

 private:
  std::mutex mutex_;
  std::size_t active_ = 0;
  std::map<std::string, std::size_t> perAddress_;
  std::vector<std::weak_ptr<Session>> sessions_;
  std::mutex logMutex_;
  std::ostream& log_;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  // `address`: the peer's, counted in by ServerState::reserve.
  Session(tcp::socket&& socket, ServerState& state, std::string address)
      : stream_(std::move(socket)), buffer_(64 * 1024 + state.options.headerLimit), state_(state),
        address_(std::move(address)) {}
  ~Session() { state_.sessionGone(address_); }

  void start() {
    asio::dispatch(stream_.get_executor(), beast::bind_front_handler(&Session::readHeader, shared_from_this()));
  }

  // At shutdown: a session waiting for a request closes now; one answering
  // finishes its answer, then closes.
  void stop() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] {
      if (self->reading_) self->closeNow();
    });
  }

 private:
  void readHeader() {
    reading_ = true;
    request_ = Request{};
    if (state_.stopping) return closeNow();
    head_.emplace();
    head_->header_limit(state_.options.headerLimit);
    // The body's limit depends on the route: set once the head is read.
    head_->body_limit(std::numeric_limits<std::uint64_t>::max());
    // One deadline for the head, idle time included: a client trickling
    // bytes cannot hold the connection.
    stream_.expires_after(state_.options.requestTimeout);
    http::async_read_header(stream_, buffer_, *head_, beast::bind_front_handler(&Session::onHeader, shared_from_this()));
  }

  static bool quietEnd(const beast::error_code& ec) {
    return ec == http::error::end_of_stream || ec == http::error::partial_message ||
           ec == asio::error::operation_aborted || ec == beast::error::timeout ||
           ec == asio::error::connection_reset || ec == asio::error::eof || ec == asio::error::bad_descriptor;
  }

  void onHeader(beast::error_code ec, std::size_t) {
    start_ = Clock::now();
    if (ec == http::error::header_limit) return sendError(431, "Request header fields too large");
    if (quietEnd(ec)) return closeNow();
    if (ec) return sendError(400, "Bad request");
    const auto& head = head_->get();
    request_.method = std::string(head.method_string());
    request_.target = std::string(head.target());
    for (const auto& field : head) request_.headers.emplace_back(field.name_string(), field.value());
    request_.remote = address_;
    offload(
        false,
        [this] {
          try {
            auto plan = state_.handler.plan(request_);
            bodyLimit_ = plan.bodyLimit;
            request_.sink = std::move(plan.sink);
            early_ = std::move(plan.answer);
            headFailed_ = false;
          } catch (const std::exception&) {
            headFailed_ = true;
          }
        },
        [this] { readBody(); });
  }

  // Runs `work` (handler calls, which may wait on storage) on a worker pool,
  // then `then` back on this session's strand. Large transfers go to their
  // own small pool, so that they never hold every worker while short calls wait.
  template <class Work, class Then>
  void offload(bool bulk, Work work, Then then) {
    asio::post(bulk ? state_.bulkWorkers : state_.workers, [self = shared_from_this(), work = std::move(work), then = std::move(then)]() mutable {
      work();
      auto executor = self->stream_.get_executor();
      asio::post(executor, [self = std::move(self), then = std::move(then)]() mutable { then(); });
    });
  }

  void readBody() {
    if (headFailed_) return sendError(500, "Internal error");
    if (early_) {
      reading_ = false;
      unreadBody_ = true;
      auto answer = std::move(*early_);
      early_.reset();
      return write(std::move(answer), false);
    }
    // The parser checks a declared length against its limit while reading the
    // head, before the route is known: check it here, and the size read after.
    if (const auto declared = head_->content_length(); declared && *declared > bodyLimit_)
      return sendError(413, "Payload too large");
    if (request_.sink) {
      pieces_.emplace(std::move(*head_));
      pieces_->body_limit(bodyLimit_);
      piece_.resize(kPieceBytes);
      return readPiece();
    }
    whole_.emplace(std::move(*head_));
    whole_->body_limit(bodyLimit_);
    // A body collected whole has one deadline of its own.
    stream_.expires_after(state_.options.requestTimeout);
    http::async_read(stream_, buffer_, *whole_, beast::bind_front_handler(&Session::onRead, shared_from_this()));
  }

  // An error while reading the body, or nothing.
  bool bodyFailed(const beast::error_code& ec) {
    if (ec == http::error::body_limit) return sendError(413, "Payload too large"), true;
    if (quietEnd(ec)) return closeNow(), true;
    if (ec) return sendError(400, "Bad request"), true;
    return false;
  }

  void onRead(beast::error_code ec, std::size_t) {
    if (bodyFailed(ec)) return;
    request_.body = std::move(whole_->get().body());
    respond(whole_->get().keep_alive());
  }

  // A body for a sink: one piece at a time through a fixed buffer, each piece
  // with its own deadline (a large upload needs time, a stalled one is cut).
  void readPiece() {
    stream_.expires_after(state_.options.requestTimeout);
    auto& body = pieces_->get().body();
    body.data = piece_.data();
    body.size = piece_.size();
    http::async_read(stream_, buffer_, *pieces_, beast::bind_front_handler(&Session::onPiece, shared_from_this()));
  }

  void onPiece(beast::error_code ec, std::size_t) {
    if (ec == http::error::need_buffer) ec = {};  // the piece buffer is full
    if (bodyFailed(ec)) return;
    const auto got = piece_.size() - pieces_->get().body().size;
    try {
      if (got > 0) request_.sink->write(std::string_view(piece_.data(), got));
    } catch (const std::exception&) {
      return sendError(500, "Internal error");
    }
    if (!pieces_->is_done()) return readPiece();
    respond(pieces_->get().keep_alive());
  }

  void respond(bool keepAlive) {
    reading_ = false;
    offload(
        request_.sink != nullptr,
        [this] {
          try {
            answer_ = state_.handler.handle(request_);
          } catch (const std::exception&) {
            answer_ = Response{500, {{"Content-Type", "text/plain; charset=utf-8"}, {"Cache-Control", "no-store"}},
                               "Internal error\n", std::nullopt};
          }
          request_.sink.reset();
        },
        [this, keepAlive] { write(std::move(answer_), keepAlive); });
  }

  void sendError(int status, const char* text) {
    reading_ = false;
    unreadBody_ = true;
    request_.sink.reset();
    Response answer{status,
                    {{"Content-Type", "text/plain; charset=utf-8"},
                     {"Cache-Control", "no-store"},
                     {"X-Content-Type-Options", "nosniff"}},
                    std::string(text) + "\n",
                    std::nullopt};
    write(std::move(answer), false);  // the rest of the stream cannot be trusted
  }

  void write(Response answer, bool keepAlive) {
    keepAlive = keepAlive && !state_.stopping;
    stream_.expires_after(state_.options.writeTimeout);
    if (answer.stream) return writeStream(std::move(answer), keepAlive);
    auto res = std::make_shared<http::response<http::string_body>>();
    res->version(11);
    res->result(static_cast<unsigned>(answer.status));
    for (auto& [name, value] : answer.headers) res->insert(name, value);
    res->set(http::field::date, httpDate(std::time(nullptr)));
    res->body() = std::move(answer.body);
    if (answer.headLength) {
      res->content_length(*answer.headLength);
    } else if (answer.status != 304) {
      res->prepare_payload();
    }
    res->keep_alive(keepAlive);
    state_.logRequest(request_.method, request_.target, answer.status,
                      answer.headLength ? 0 : res->body().size(), start_);
    response_ = res;
    http::async_write(stream_, *res, beast::bind_front_handler(&Session::onWrite, shared_from_this()));
  }

  void onWrite(beast::error_code ec, std::size_t) {
    const bool close = !response_->keep_alive();
    response_.reset();
    finishAnswer(ec, close);
  }

  void finishAnswer(beast::error_code ec, bool close) {
    if (ec || close || state_.stopping) {
      beast::error_code ignored;
      stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
      if (!ec && unreadBody_) return drainThenClose();
      return closeNow();
    }
    readHeader();
  }

  // After an answer given while the client may still be sending its body:
  // what it sends is read and dropped for a short while before the close,
  // since closing with unread bytes resets the connection and the client
  // could lose the answer.
  void drainThenClose() {
    unreadBody_ = false;
    reading_ = true;  // a shutdown closes it at once
    piece_.resize(kPieceBytes);
    stream_.expires_after(kLinger);
    drainSome();
  }
  void drainSome() {
    stream_.async_read_some(asio::buffer(piece_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->closeNow();
      self->drainSome();
    });
  }

  // A body from a source: its length announced, then written piece by piece
  // as the source gives them; the write deadline restarts with each piece.
  void writeStream(Response answer, bool keepAlive) {
    source_ = std::move(answer.stream);
    streamed_.emplace();
    auto& res = *streamed_;
    res.version(11);
    res.result(static_cast<unsigned>(answer.status));
    for (auto& [name, value] : answer.headers) res.insert(name, value);
    res.set(http::field::date, httpDate(std::time(nullptr)));
    res.content_length(source_->length());
    res.keep_alive(keepAlive);
    res.body().data = nullptr;
    res.body().more = true;
    sent_ = 0;
    state_.logRequest(request_.method, request_.target, answer.status, source_->length(), start_);
    serializer_.emplace(res);
    http::async_write_header(stream_, *serializer_, beast::bind_front_handler(&Session::onStreamWrite, shared_from_this()));
  }

  void onStreamWrite(beast::error_code ec, std::size_t) {
    if (ec == http::error::need_buffer) ec = {};  // the piece was written
    if (ec || serializer_->is_done()) return endStream(ec);
    offload(
        true,
        [this] {
          try {
            outPiece_ = source_->next().substr(0, source_->length() - sent_);
            pieceFailed_ = outPiece_.empty() && sent_ != source_->length();
          } catch (const std::exception&) {
            pieceFailed_ = true;
          }
        },
        [this] { writePiece(); });
  }

  void writePiece() {
    // The announced length cannot be met: the connection is cut.
    if (pieceFailed_) return endStream(asio::error::operation_aborted);
    sent_ += outPiece_.size();
    auto& body = streamed_->body();
    body.data = outPiece_.empty() ? nullptr : const_cast<char*>(outPiece_.data());
    body.size = outPiece_.size();
    body.more = !outPiece_.empty();
    stream_.expires_after(state_.options.writeTimeout);
    http::async_write(stream_, *serializer_, beast::bind_front_handler(&Session::onStreamWrite, shared_from_this()));
  }

  void endStream(beast::error_code ec) {
    const bool close = !streamed_->keep_alive();
    serializer_.reset();
    streamed_.reset();
    source_.reset();
    finishAnswer(ec, close);
  }

  void closeNow() {
    reading_ = false;
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  ServerState& state_;
  static constexpr std::size_t kPieceBytes = 64 * 1024;
  static constexpr std::chrono::seconds kLinger{2};
  std::string address_;
  std::optional<Response> early_;  // the head plan's answer
  bool unreadBody_ = false;
  std::optional<http::request_parser<http::empty_body>> head_;
  std::optional<http::request_parser<http::string_body>> whole_;   // a body collected whole
  std::optional<http::request_parser<http::buffer_body>> pieces_;  // a body for a sink
  std::string piece_;
  std::shared_ptr<http::response<http::string_body>> response_;
  std::optional<http::response<http::buffer_body>> streamed_;
  std::optional<http::response_serializer<http::buffer_body>> serializer_;
  std::shared_ptr<BodySource> source_;
  std::string_view outPiece_;  // the source's, valid until its next call
  std::uint64_t sent_ = 0;
  bool pieceFailed_ = false;
  Request request_;
  std::uint64_t bodyLimit_ = 0;
  bool headFailed_ = false;
  Response answer_;
  Clock::time_point start_ = Clock::now();
  bool reading_ = false;
};

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(ServerState& state, const tcp::endpoint& endpoint)
      : state_(state), acceptor_(asio::make_strand(state.ioc)), retry_(acceptor_.get_executor()) {
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(asio::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(asio::socket_base::max_listen_connections);
  }

  tcp::endpoint endpoint() const { return acceptor_.local_endpoint(); }

  void start() { accept(); }

  void stop() {
    asio::post(acceptor_.get_executor(), [self = shared_from_this()] {
      beast::error_code ignored;
      self->acceptor_.close(ignored);
      self->retry_.cancel();
    });
  }

 private:
  void accept() {
    acceptor_.async_accept(asio::make_strand(state_.ioc),
                           beast::bind_front_handler(&Listener::onAccept, shared_from_this()));
  }

  void onAccept(beast::error_code ec, tcp::socket socket) {
    if (!acceptor_.is_open() || state_.stopping) return;
    if (ec) {
      // Out of descriptors or similar: wait a little instead of spinning.
      retry_.expires_after(std::chrono::milliseconds(50));
      retry_.async_wait([self = shared_from_this()](beast::error_code e) {
        if (!e && self->acceptor_.is_open()) self->accept();
      });
      return;
    }
    beast::error_code peerError;
    const auto peer = socket.remote_endpoint(peerError);
    const auto address = peerError ? std::string() : peer.address().to_string();
    if (state_.reserve(address)) {
      auto session = std::make_shared<Session>(std::move(socket), state_, address);
      state_.track(session);
      session->start();
    } else {
      beast::error_code ignored;  // over the connection bound: closed at once
      socket.close(ignored);
    }
    accept();
  }

  ServerState& state_;
  tcp::acceptor acceptor_;
  asio::steady_timer retry_;
};

}  // namespace

void runServer(const ServerOptions& options, const HttpHandler& handler, std::ostream& announce, std::ostream& log) {
  asio::io_context ioc(static_cast<int>(options.threads));
  ServerState state(ioc, options, handler, log);
  const auto address = asio::ip::make_address(options.host);
  auto listener = std::make_shared<Listener>(state, tcp::endpoint(address, options.port));
  const auto bound = listener->endpoint();
  const std::string host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
  announce << "orvane-server: listening on http://" << host << ':' << bound.port() << '/' << std::endl;

  asio::signal_set signals(state.grace.get_executor(), SIGINT, SIGTERM);
  signals.async_wait([&](beast::error_code ec, int) {
    if (ec) return;
    // A second signal gets the default action (immediate end).
    beast::error_code ignored;
    signals.clear(ignored);
    state.stopping = true;
    listener->stop();
    for (const auto& session : state.liveSessions()) session->stop();
    state.grace.expires_after(options.shutdownGrace);
    state.grace.async_wait([&](beast::error_code e) {
      if (!e) ioc.stop();  // requests still running after the grace period are cut
    });
    if (state.active() == 0) state.grace.cancel();
  });

  listener->start();
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < std::max(1u, options.threads); ++i) threads.emplace_back([&] { ioc.run(); });
  ioc.run();
  for (auto& t : threads) t.join();
  state.workers.join();
  state.bulkWorkers.join();
}

}  // namespace orvane::server
