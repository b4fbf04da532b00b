// The microphone's samples from the audio thread to the page: each block of
// 128 frames, as the first two channels (one is sent twice), in one message.
class CaptureProcessor extends AudioWorkletProcessor {
  process(inputs) {
    const input = inputs[0];
    if (input && input.length > 0) {
      const left = input[0];
      const right = input.length > 1 ? input[1] : input[0];
      this.port.postMessage([left.slice(), right.slice()]);
    }
    return true;
  }
}
registerProcessor('glimmerax-capture', CaptureProcessor);
