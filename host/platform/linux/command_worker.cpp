// Bridge calls: taken from the page on the main thread, served in order on
// the command worker, answered back on the main thread.
#include "host/platform/linux/platform_impl.h"

namespace brindlow::linux_shell {

void CommandWorker::start(std::function<void(Job&)> serve) {
  serve_ = std::move(serve);
  thread_ = std::thread([this] { loop(); });
}

void CommandWorker::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool CommandWorker::push(Job& job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || queue_.size() >= kMaxQueued) return false;
    queue_.push_back(std::move(job));
  }
  cv_.notify_one();
  return true;
}

// One thread, so each page's commands are answered in the order it sent them.
void CommandWorker::loop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    serve_(job);
  }
}

// The message goes on as the page wrote it: the bridge parses it once, with
// its limits, and keeps the page's key order.
gboolean LinuxPlatform::Impl::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                                WebKitScriptMessageReply* reply, gpointer data) {
  auto* sd = static_cast<SignalData*>(data);
  Impl* impl = sd->impl;
  auto window = impl->find(sd->label);
  // Only our own documents may speak to the host.
  if (!window || !is_own_uri(webkit_web_view_get_uri(window->view))) {
    webkit_script_message_reply_return_error_message(reply, "bridge: caller is not a Brindlow page");
    return TRUE;
  }
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "bridge: malformed message");
    return TRUE;
  }
  CommandWorker::Job job;
  job.label = sd->label;
  char* text = jsc_value_to_string(value);
  job.message = text ? text : "";
  g_free(text);
  job.reply = webkit_script_message_reply_ref(reply);
  job.context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  WebKitScriptMessageReply* held = job.reply;
  JSCContext* held_context = job.context;
  if (!impl->commands.push(job)) {
    webkit_script_message_reply_return_error_message(held,
                                                     "bridge: too many calls waiting, or shutting down");
    webkit_script_message_reply_unref(held);
    g_object_unref(held_context);
  }
  return TRUE;
}

void LinuxPlatform::Impl::serve_command(CommandWorker::Job& job) {
  CommandReply answer;
  if (hooks.command) {
    answer = hooks.command(job.label, job.message);
  } else {
    answer = {false, "bridge: no command handler"};
  }
  auto reply = job.reply;
  auto* js = job.context;
  // Refused only once the loop has stopped: the page is going away with it.
  (void)queue([reply, js, answer] {
    if (answer.ok) {
      JSCValue* v = jsc_value_new_string(js, answer.body.c_str());
      webkit_script_message_reply_return_value(reply, v);
      g_object_unref(v);
    } else {
      webkit_script_message_reply_return_error_message(reply, answer.body.c_str());
    }
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  });
}

}  // namespace brindlow::linux_shell
