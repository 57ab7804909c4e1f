// The symbol table lives with the model, which translates symbol names when it takes a snapshot;
// the readers use it from here.
export { DEFAULT_SYMBOL, garminSymbolMap, garminToEmoji } from '../model';
