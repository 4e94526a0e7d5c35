-- block: ai_thread_state
-- The untrusted content each person's conversation thread has read, as a
-- compact JSON array of source names in the order first added. Each device
-- keeps the taint of its own conversations.
CREATE TABLE ai_thread_state (
  user_id TEXT NOT NULL,
  thread_id TEXT NOT NULL,
  sources TEXT NOT NULL,
  PRIMARY KEY (user_id, thread_id)
);
