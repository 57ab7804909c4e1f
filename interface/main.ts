// Interface entry point: runs the document's start-up in its fixed order.
import { BUILD } from './shell/build-info';

document.documentElement.dataset.version = BUILD.version;
