// The board's exchanges in the page, over the browser's fetch: the page has no sockets. One
// exchange at a time, as the client asks; its answer waits in the page's script until the client
// takes it, so that an update that finds none only asks a question of the script.
//
// The page sends only to its own site: an address of another origin, or a browser that knows it is
// offline, ends the exchange at once as one that got no answer.
#include "game/board_client.h"

#include <emscripten/emscripten.h>

namespace {

// The script is JavaScript, which the C++ formatter would garble.
// clang-format off

// Each exchange has a number; the answer of one given up on (its time ran out) is not taken for a
// later one's.
EM_JS(void, boardFetchStart, (const char* method, const char* url, const char* body, int limitMs), {
    var board = Module['boardExchange'] = Module['boardExchange'] || {number : 0};
    var number = ++board.number;
    board.answer = null;
    function end(status, text) {
        if (board.number == number) board.answer = {status : status, text : text};
    }
    var target = UTF8ToString(url);
    var form = UTF8ToString(body);
    if (new URL(target, location.href).origin != location.origin || navigator.onLine === false)
        return end(-1, '');
    var stop = new AbortController();
    var timer = setTimeout(function() { stop.abort(); }, limitMs);
    var request = {method : UTF8ToString(method), signal : stop.signal, cache : 'no-store'};
    if (form) {
        request.body = form;
        request.headers = {'Content-Type' : 'application/x-www-form-urlencoded'};
    }
    fetch(target, request)
        .then(
            function(response) {
                // Headers came; a body cut short is a cut answer.
                return response.text().then(function(text) { end(response.status, text); },
                                            function() { end(-2, ''); });
            },
            function() { end(-1, ''); })
        .finally(function() { clearTimeout(timer); });
});

EM_JS(int, boardFetchAnswered, (), {
    var board = Module['boardExchange'];
    return board && board.answer ? 1 : 0;
});

EM_JS(int, boardFetchStatus, (), { return Module['boardExchange'].answer.status; });

EM_JS(int, boardFetchBodyBytes, (), { return lengthBytesUTF8(Module['boardExchange'].answer.text); });

// Copies the answer's body into `into` (bytes + 1 long) and lets the answer go.
EM_JS(void, boardFetchTakeBody, (char* into, int bytes), {
    var board = Module['boardExchange'];
    stringToUTF8(board.answer.text, into, bytes + 1);
    board.answer = null;
});

// clang-format on

class c_BoardFetch : public c_BoardTransport {
  public:
    void p_Start(const char* method, const std::string& url, const std::string& formBody) override {
        boardFetchStart(method, url.c_str(), formBody.c_str(), TimeLimitMs);
    }

    bool p_Answered(int& status, std::string& body) override {
        if (!boardFetchAnswered()) return false;
        status = boardFetchStatus();
        body.resize(std::size_t(boardFetchBodyBytes()));
        boardFetchTakeBody(body.data(), int(body.size()));
        return true;
    }
};

} // namespace

c_BoardTransport* NewBoardTransport() { return new c_BoardFetch; }
